/*
 * Writes, copies and checks the store's files, and gives title IDs and texts the form they have
 * there. CopyTree, VerifyCopy and ExamineForFiles each hand platform::WalkTree a callback that
 * returns false to end the walk early. What the callback found is kept in a variable outside it,
 * so both that variable and the walk's own status are looked at afterwards. CopyTree and
 * VerifyCopy return false with a text in `error`. No state is kept between calls.
 */
#include "profile_store/store_files.h"

#include <fmt/core.h>

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "base/whole_file.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace profile_store {
namespace {

namespace fs = std::filesystem;
using platform::File;
using platform::FileType;
using platform::FolderEntry;
using platform::Result;
using platform::Status;

// The copy keeps a read-only source's attribute, so it is flushed by a means that needs no right to write.
Status CopyFile(const fs::path& from, const fs::path& to, Flush flush) {
  const Status status = platform::Copy(from, to);
  return status && flush == Flush::Each ? platform::FlushFile(to) : status;
}

// Reads both files in step, one block at a time, and stops at the first difference. A file that
// can't be opened or read counts as different, so a doubtful copy doesn't pass.
bool SameContents(const fs::path& first, const fs::path& second) {
  constexpr size_t kBlockSize = 65536;
  Result<File> a = File::Open(first, File::Mode::Read);
  Result<File> b = File::Open(second, File::Mode::Read);
  if (!a || !b) return false;
  base::Bytes blockA(kBlockSize), blockB(kBlockSize);
  for (;;) {
    const Result<size_t> countA = a->Read(blockA);
    const Result<size_t> countB = b->Read(blockB);
    if (!countA || !countB || *countA != *countB ||
        !std::equal(blockA.begin(), blockA.begin() + static_cast<std::ptrdiff_t>(*countA), blockB.begin())) {
      return false;
    }
    // A block that isn't full is the end of both files. Two equal files of exactly 65536 bytes
    // take a second round, in which both reads give 0.
    if (*countA < kBlockSize) return true;
  }
}

}  // namespace

std::string TitleIdText(uint32_t titleId) { return fmt::format("{:08X}", titleId); }

bool IsTitleIdName(std::string_view name) { return name.size() == 8 && std::ranges::all_of(name, base::IsHexDigit); }

std::string TomlQuote(std::string_view text) {
  std::string quoted = "\"";
  // Unsigned, so that the bytes of UTF-8 text from 0x80 up are not below ' ' and pass through
  // unchanged.
  for (const unsigned char c : text) {
    switch (c) {
      case '\t': quoted += "\\t"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      default: quoted += c < ' ' || c == 0x7F ? fmt::format("\\u{:04X}", c) : std::string(1, c);
    }
  }
  return quoted + '"';
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  // A folder that is really missing fails the write.
  std::ignore = platform::CreateFolders(path.parent_path());
  return static_cast<bool>(base::WriteWholeFile(path, bytes));
}

Result<bool> ExamineForFiles(const fs::path& path) {
  const Result<platform::FileInfo> info = platform::Examine(path, platform::Links::DontFollow);
  // A missing path is an answer and not a failure: it goes on to the next line, which gives false.
  if (!info && !info.GetStatus().NotFound()) return info.GetStatus();
  if (!info || info->type != FileType::Folder) return false;
  bool found = false;
  const Status walk = platform::WalkTree(path, [&](const FolderEntry& entry) {
    found = entry.type == FileType::File;
    return !found;
  });
  if (!walk) return walk;
  return found;
}

bool FolderHasFiles(const fs::path& path) { return ExamineForFiles(path).ValueOr(false); }

// The target is created before the walk, so an empty source still gives a folder. `files` is added
// to and not reset, and after a failure it includes the files copied until then. `error` is
// written only on failure.
bool CopyTree(const fs::path& source, const fs::path& target, int32_t& files, std::string& error, Flush flush) {
  std::string failure;
  std::vector<fs::path> folders;
  const auto createFolder = [&](const fs::path& folder) {
    if (const Status status = platform::CreateFolders(folder); !status) failure = DescribeFailure(source, status);
    folders.push_back(folder);
    return failure.empty();
  };
  const auto copyEntry = [&](const FolderEntry& entry) {
    // With source `a` and target `t`, the entry `a/b/c.txt` goes to `t/b/c.txt`.
    const fs::path copy = target / entry.path.lexically_relative(source);
    if (entry.type == FileType::Folder) return createFolder(copy);
    if (entry.type != FileType::File) return true;
    if (const Status status = CopyFile(entry.path, copy, flush); !status) {
      failure = "copy " + DescribeFailure(entry.path, status);
      return false;
    }
    ++files;
    return true;
  };
  if (createFolder(target)) {
    if (const Status walk = platform::WalkTree(source, copyEntry); !walk) failure = DescribeFailure(source, walk);
  }
  // The names in each folder of the copy are on the disk too, before a rename can make it count.
  if (flush == Flush::Each && failure.empty()) {
    for (const fs::path& folder : folders) {
      if (const Status status = platform::SyncFolder(folder); !status) {
        failure = "flush " + DescribeFailure(folder, status);
        break;
      }
    }
  }
  if (!failure.empty()) error = failure;
  return failure.empty();
}

// Goes by the source alone: extra files in the copy, and source folders without files that the
// copy lacks, go unnoticed.
bool VerifyCopy(const fs::path& source, const fs::path& copy, std::string& error) {
  bool same = true;
  const Status walk = platform::WalkTree(source, [&](const FolderEntry& entry) {
    same = entry.type != FileType::File || SameContents(entry.path, copy / entry.path.lexically_relative(source));
    if (!same) error = fmt::format("check {}: the copy differs", platform::ToUtf8(entry.path));
    return same;
  });
  if (!walk) error = "check " + DescribeFailure(source, walk);
  return walk && same;
}

std::string DescribeFailure(const fs::path& path, Status status) {
  return fmt::format("{}: {}", platform::ToUtf8(path), status.Message());
}

}  // namespace profile_store
