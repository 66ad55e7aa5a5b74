/*
 * Builds a file from a base file and a patch that says which ranges to copy from the base and
 * which bytes to take from the patch itself. Apply runs its stages in order and stops at the first
 * failure: the patch's header, the limit on the result, the base's size and hash, and then the
 * writing, so a base that doesn't match costs no output. The result grows in a partial file and
 * takes the target's name once its size and hash agree with the header. Failures collect in one
 * result, with flags that tell a damaged patch from a wrong base.
 */
#include "launcher/mods/patch.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>

#include "base/byte_reader.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "launcher/updates/file_digest.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using platform::File;

constexpr std::string_view kMagic = "VSSKDLT1";
// 8 bytes of magic, two sizes of 8 and two SHA-256 digests of 32: 8 + 8 + 32 + 8 + 32 = 88.
constexpr size_t kHeaderSize = 88;
constexpr size_t kBlockSize = 1 << 20;
constexpr uint64_t kWriteBehindSize = 8 << 20;
constexpr std::string_view kPartialMark = ".part";

// The values stand in the patch as they are here, so they can't be renumbered.
enum class Operation : uint8_t { Copy = 0, Data = 1 };

constexpr char kPatchUnreadable[] = "cannot read the patch";
constexpr char kBaseUnreadable[] = "cannot read the game file";
constexpr char kHashFailed[] = "SHA-256 failed";

// One application of a patch. Each stage gives false once it has put its failure into the result.
class Patcher {
 public:
  [[nodiscard]] bool OpenPatch(const fs::path& path) {
    auto file = File::Open(path, File::Mode::Read);
    if (!file) return Fail(kPatchUnreadable);
    patch_ = *std::move(file);

    std::array<uint8_t, kHeaderSize> bytes;
    if (!ReadPatch(bytes, "header")) return false;
    base::ByteReader reader(bytes);
    if (reader.TakeText(kMagic.size()) != kMagic) return Damaged("not a patch (magic)");
    header_.baseSize = reader.Little<uint64_t>();
    header_.baseSha256 = reader.Little<platform::Sha256Digest>();
    header_.resultSize = reader.Little<uint64_t>();
    header_.resultSha256 = reader.Little<platform::Sha256Digest>();
    return true;
  }

  [[nodiscard]] const PatchHeader& Header() const { return header_; }

  [[nodiscard]] PatchResult Apply(const fs::path& base, const fs::path& patch, const fs::path& target,
                                  const PatchProgress& progress) {
    progress_ = &progress;
    result_.ok = OpenPatch(patch) && CheckResultSize() && OpenBase(base) && CheckBase() && WriteResult(target);
    if (result_.ok) result_.resultSha256 = HexDigest(header_.resultSha256);
    return result_;
  }

 private:
  // Asked before the base is hashed, so a header that claims too much ends the work early.
  bool CheckResultSize() { return header_.resultSize <= kLargestPatchResult || Damaged(kPatchResultTooLarge); }

  // A file that merely can't be read just now may well be the base.
  bool OpenBase(const fs::path& path) {
    const auto info = platform::Examine(path);
    if (!info) return info.GetStatus().NotFound() ? Mismatch("the game file is missing") : Fail(kBaseUnreadable);
    // Cheaper than the hash, and CheckBase then reads exactly the size from the header.
    if (info->size != header_.baseSize) return Mismatch("the game file's size differs");
    auto file = File::Open(path, File::Mode::Read);
    if (!file) return Fail(kBaseUnreadable);
    base_ = *std::move(file);
    return true;
  }

  bool CheckBase() {
    // Sizes the buffer that Block hands out, so this stage must come before WriteResult, even for
    // an empty base.
    buffer_.resize(kBlockSize);
    platform::Sha256Hasher hasher;
    for (uint64_t offset = 0; offset < header_.baseSize; offset += kBlockSize) {
      const std::span<uint8_t> block = Block(header_.baseSize - offset);
      if (!ReadBase(offset, block)) return false;
      hasher.Add(block);
      if (!Report(block.size())) return false;
    }
    const auto digest = hasher.Finish();
    if (!digest) return Fail(kHashFailed);
    return digest == header_.baseSha256 || Mismatch("the game file's SHA-256 differs");
  }

  bool WriteResult(const fs::path& target) {
    (void)platform::CreateFolders(target.parent_path());
    // The process id keeps two processes from writing the same partial file: "a.bin" is written as
    // "a.bin.part1234", the form IsPartialOutput recognises.
    outputPath_ = platform::WithSuffix(target, fmt::format("{}{}", kPartialMark, platform::CurrentProcessId()));
    auto file = File::Open(outputPath_, File::Mode::Create);
    if (!file) return CannotWrite();
    output_ = *std::move(file);
    // Runs on each way out before Cancel. The file is closed first, as Windows may refuse to
    // remove one that is open.
    base::ScopeExit discard([this] {
      output_ = {};
      (void)platform::Remove(outputPath_);
    });

    if (!RunOperations()) return false;
    // The result counts once it has its name, and a power cut may keep the name and lose the bytes. The name is on the
    // disk before the caller records the result as made: lost, it would leave an older result, which may have the
    // recorded size and pass for this one.
    if (!output_.Sync() || !output_.Close()) return CannotWrite();
    if (const platform::Status moved = platform::Move(outputPath_, target, {.replace = true, .writeThrough = true});
        !moved) {
      return Fail(fmt::format("cannot write {} ({})", platform::ToUtf8(target), moved.Code()));
    }
    discard.Cancel();
    return true;
  }

  bool RunOperations() {
    platform::Sha256Hasher hasher;
    // The operations refuse to pass the result's size, so the loop ends on it exactly. Then the
    // patch must be used up, which an attempt to read one more byte tells.
    while (produced_ < header_.resultSize) {
      if (!RunOperation(hasher)) return false;
    }
    const auto surplus = patch_.Read(Block(1));
    if (!surplus) return Fail(kPatchUnreadable);
    if (*surplus != 0) return Damaged("bytes after the last operation");
    const auto digest = hasher.Finish();
    if (!digest) return Fail(kHashFailed);
    return digest == header_.resultSha256 || Damaged("the result's SHA-256 differs");
  }

  bool RunOperation(platform::Sha256Hasher& hasher) {
    uint8_t kind = 0;
    if (!ReadPatch({&kind, 1}, "the operations end early")) return false;
    switch (Operation{kind}) {
      case Operation::Copy: return RunCopy(hasher);
      case Operation::Data: return RunData(hasher);
    }
    return Damaged(fmt::format("unknown operation {}", kind));
  }

  bool RunCopy(platform::Sha256Hasher& hasher) {
    std::array<uint8_t, 2 * sizeof(uint64_t)> fields;
    if (!ReadPatch(fields, "COPY")) return false;
    base::ByteReader reader(fields);
    const auto offset = reader.Little<uint64_t>();
    const auto length = reader.Little<uint64_t>();
    // Such an operation adds nothing to the result, so a patch could keep the loop busy without
    // getting further.
    if (length == 0) return Damaged("COPY of length 0");
    // Comparing with what is left avoids offset + length, which could wrap. With a base of 100,
    // offset 90 and length 20, 20 > 10 is refused; the first test keeps the subtraction from going
    // below 0.
    if (offset > header_.baseSize || length > header_.baseSize - offset) return Damaged("COPY outside the base");
    if (length > header_.resultSize - produced_) return Damaged("COPY passes the result's size");
    return CopyThroughHash(length, hasher, [&](uint64_t done, auto block) { return ReadBase(offset + done, block); });
  }

  bool RunData(platform::Sha256Hasher& hasher) {
    std::array<uint8_t, sizeof(uint64_t)> field;
    if (!ReadPatch(field, "DATA")) return false;
    const auto length = base::ByteReader(field).Little<uint64_t>();
    if (length == 0) return Damaged("DATA of length 0");
    if (length > header_.resultSize - produced_) return Damaged("DATA passes the result's size");
    return CopyThroughHash(length, hasher, [&](uint64_t, auto block) { return ReadPatch(block, "DATA"); });
  }

  // `read(done, block)` fills the block with what follows the first `done` bytes.
  template <typename Read>
  bool CopyThroughHash(uint64_t length, platform::Sha256Hasher& hasher, Read read) {
    for (uint64_t done = 0; done < length; done += kBlockSize) {
      const std::span<uint8_t> block = Block(length - done);
      if (!read(done, block)) return false;
      hasher.Add(block);
      if (!output_.Write(block)) return CannotWrite();
      WriteBehind(block.size());
      produced_ += block.size();
      if (!Report(block.size())) return false;
    }
    return true;
  }

  // The result's flush comes after the last look at a cancel, so the disk takes the bytes as they come and the flush
  // waits for little. Asked after every few bytes, it would write a page again for each write into it.
  void WriteBehind(uint64_t written) {
    notWrittenBehind_ += written;
    // With full blocks of 1 MiB the system is asked after every eighth; what remains at the end is
    // left to Sync.
    if (notWrittenBehind_ < kWriteBehindSize) return;
    output_.StartWriting();
    notWrittenBehind_ = 0;
  }

  // All blocks share one buffer, so a block has to be hashed and written before the next is taken.
  std::span<uint8_t> Block(uint64_t bytesLeft) { return {buffer_.data(), std::min<uint64_t>(bytesLeft, kBlockSize)}; }

  bool ReadPatch(std::span<uint8_t> bytes, const char* what) {
    // A short count means the patch ended early and is damaged; a failed read says nothing about
    // its contents.
    const auto count = patch_.Read(bytes);
    if (!count) return Fail(kPatchUnreadable);
    return *count == bytes.size() || Damaged(fmt::format("truncated patch: {}", what));
  }

  bool ReadBase(uint64_t offset, std::span<uint8_t> bytes) {
    const auto count = base_.ReadAt(offset, bytes);
    return (count && *count == bytes.size()) || Fail(kBaseUnreadable);
  }

  // Counts the base as it is hashed and the result as it is written, so a base of 300 bytes and a
  // result of 500 end at 800. A false from the callback cancels.
  bool Report(size_t bytes) { return (*progress_)(processed_ += bytes) || Fail("cancelled"); }

  bool Fail(std::string message) {
    result_.message = std::move(message);
    return false;
  }
  bool Damaged(std::string message) {
    result_.damaged = true;
    return Fail(std::move(message));
  }
  bool Mismatch(std::string message) {
    result_.baseMismatch = true;
    return Fail(std::move(message));
  }
  bool CannotWrite() { return Fail("cannot write " + platform::ToUtf8(outputPath_)); }

  File patch_, base_, output_;
  fs::path outputPath_;
  PatchHeader header_;
  base::Bytes buffer_;
  const PatchProgress* progress_ = nullptr;
  uint64_t processed_ = 0;
  uint64_t produced_ = 0;
  uint64_t notWrittenBehind_ = 0;  // bytes of the result since the system was last asked to write it
  PatchResult result_;
};

}  // namespace

// Reads the header alone: nothing comes back for a file that can't be read, is too short or lacks
// the magic, and the sizes and operations are not checked.
std::optional<PatchHeader> ReadPatchHeader(const fs::path& patch) {
  Patcher patcher;
  return patcher.OpenPatch(patch) ? std::optional(patcher.Header()) : std::nullopt;
}

PatchResult ApplyPatch(const fs::path& base, const fs::path& patch, const fs::path& target,
                       const PatchProgress& progress) {
  return Patcher().Apply(base, patch, target, progress);
}

// The last mark counts, and digits must follow it to the end: "a.part12" fits, "a.part" and
// "a.part12b" do not.
bool IsPartialOutput(std::string_view name) {
  const size_t mark = name.rfind(kPartialMark);
  if (mark == std::string_view::npos) return false;
  const std::string_view processId = name.substr(mark + kPartialMark.size());
  return !processId.empty() && std::ranges::all_of(processId, base::IsDigit);
}

}  // namespace launcher
