/*
 * Finds one file in the table of gen/main_xbox.hdr and reads its bytes from the archive part that
 * holds them. ReadArkFile descrambles the header, has ParseHeader lay views over the result, looks
 * the name up, and turns the entry's offset into a part and a place in it. Nothing is cached: each
 * call reads and descrambles the header again.
 */
#include "src/ark.h"

#include <rex/logging.h>

#include <algorithm>
#include <optional>
#include <string>

#include "base/byte_reader.h"
#include "base/safe_names.h"
#include "base/whole_file.h"
#include "platform/file.h"
#include "platform/path.h"

namespace sl2 {
namespace {

constexpr uint32_t kVersion = 5;
constexpr uint32_t kMostParts = 64;
constexpr uint32_t kLongestPartName = 260;
// Descramble loads a four-byte seed without looking at the length, so ReadArkFile must turn
// shorter files away first.
constexpr size_t kShortestHeaderFile = 8;

struct ArkFileEntry {
  int64_t offset;  // in the parts taken back to back
  int32_t name;    // this and the folder index the string offsets
  int32_t folder;
  uint32_t size;
  int32_t inflatedSize;  // 0 for a file that is not compressed
};
// Entries are read whole from the table, and its length is reckoned with this size, so the fields
// must match the file without padding: 8 + 4 + 4 + 4 + 4 bytes.
static_assert(sizeof(ArkFileEntry) == 24);

struct ArkPart {
  uint32_t size = 0;
  std::string_view name;  // relative to the game data root
};

// Views into the descrambled bytes.
struct ArkHeader {
  std::vector<ArkPart> parts;
  std::string_view strings;
  base::ByteSpan stringOffsets;
  base::ByteSpan files;

  // Empty for an index or an offset that is out of range.
  [[nodiscard]] std::string_view String(int32_t index) const {
    // A negative index would become a huge unsigned number in the multiplication below.
    if (index < 0) return {};
    base::ByteReader offsets(stringOffsets);
    const auto offset = offsets.Seek(sizeof(int32_t) * index).Little<uint32_t>();
    if (!offsets.Ok() || offset >= strings.size()) return {};
    const std::string_view rest = strings.substr(offset);
    return rest.substr(0, rest.find('\0'));
  }

  // Goes through the table in order and takes the first exact match, case included. The last slash
  // splits the path: "./xbox_shaders" is the name "xbox_shaders" in the folder ".".
  [[nodiscard]] std::optional<ArkFileEntry> Find(std::string_view file) const {
    const size_t slash = file.rfind('/');
    const bool bare = slash == std::string_view::npos;
    const std::string_view folder = bare ? "." : file.substr(0, slash);
    const std::string_view name = bare ? file : file.substr(slash + 1);
    for (base::ByteReader table(files); table.Remaining() > 0;) {
      const auto entry = table.Little<ArkFileEntry>();
      if (String(entry.name) == name && String(entry.folder) == folder) return entry;
    }
    return std::nullopt;
  }
};

// The Park-Miller minimal standard generator.
int32_t NextKey(int64_t key) {
  constexpr int64_t kModulus = 2147483647, kMultiplier = 16807;
  // The subtraction brings the product near the modulus without a division by it, and the next
  // line lifts a result below 1 back into range. For key 127773 the product is 2147480811 and the
  // quotient 1, so `next` is -2836 and the result 2147480811.
  const int64_t next = kMultiplier * key - key / (kModulus / kMultiplier) * kModulus;
  return static_cast<int32_t>(next < 1 ? next + kModulus : next);
}

// Takes the seed off the front and undoes the key stream that it starts.
base::Bytes Descramble(base::ByteSpan stored) {
  auto key = base::LoadLittle<int32_t>(stored.data());
  base::Bytes plain(stored.begin() + sizeof key, stored.end());
  // The key moves on before each byte, the first included, so the seed itself is not used as a
  // key. Only the low byte of each key counts.
  for (uint8_t& byte : plain) {
    key = NextKey(key);
    byte ^= static_cast<uint8_t>(key);
  }
  return plain;
}

// A positive count, then that many items.
base::ByteSpan TakeTable(base::ByteReader& reader, size_t itemSize) {
  const auto count = reader.Little<int32_t>();
  // Failing here keeps a negative count from being multiplied into a huge size.
  if (count <= 0) reader.Fail();
  return reader.Ok() ? reader.Take(itemSize * count) : base::ByteSpan();
}

std::optional<ArkHeader> ParseHeader(base::ByteSpan plain) {
  base::ByteReader reader(plain);
  const auto version = reader.Little<uint32_t>();
  const auto partCount = reader.Skip(sizeof(uint32_t)).Little<uint32_t>();
  // The number of parts is bounded before anything is allocated for them.
  if (version != kVersion || partCount < 1 || partCount > kMostParts) {
    rex::LogWarning("[ark] main_xbox.hdr: not a version 5 header");
    return std::nullopt;
  }

  ArkHeader header;
  header.parts.resize(partCount);
  for (ArkPart& part : header.parts) part.size = reader.Little<uint32_t>();
  // The count stands a second time before the names, and the two must agree.
  if (reader.Little<uint32_t>() != partCount) return std::nullopt;
  for (ArkPart& part : header.parts) {
    part.name = base::AsText(TakeTable(reader, 1));
    if (part.name.size() > kLongestPartName) return std::nullopt;
  }
  header.strings = base::AsText(TakeTable(reader, 1));
  header.stringOffsets = TakeTable(reader, sizeof(int32_t));
  header.files = TakeTable(reader, sizeof(ArkFileEntry));
  // The tables above are not tested one by one; this relies on the reader staying failed after a
  // bad count or a short read.
  return reader.Ok() ? std::optional(std::move(header)) : std::nullopt;
}

// The header chooses the name, so it must not reach outside the game's folder.
std::optional<platform::File> OpenPart(const std::filesystem::path& gameDataRoot, std::string name) {
  if (!base::StaysInsideFolder(name)) return std::nullopt;
  std::ranges::replace(name, '\\', '/');
  auto file = platform::File::Open(platform::FindIgnoringCase(gameDataRoot, platform::ToPath(name)),
                                   platform::File::Mode::Read);
  return file ? std::optional(std::move(*file)) : std::nullopt;
}

bool ReadFromPart(const std::filesystem::path& gameDataRoot, const ArkPart& part, uint64_t offset, uint32_t size,
                  std::vector<uint8_t>& bytes) {
  // A file must lie within one part; one that would run on into the next is refused. The sum can't
  // wrap, as the caller passes an offset below the part's 32-bit size.
  if (offset + size > part.size) return false;
  auto file = OpenPart(gameDataRoot, std::string(part.name));
  if (!file) {
    rex::LogWarning("[ark] {} not opened", part.name);
    return false;
  }
  // The part on the disk may be shorter than the header says. A size that can't be had counts as
  // 0.
  if (offset + size > file->Size().ValueOr(0)) return false;
  bytes.resize(size);
  const auto read = file->ReadAt(offset, bytes);
  return read && *read == size;
}

}  // namespace

bool ReadArkFile(const std::filesystem::path& gameDataRoot, std::string_view file, std::vector<uint8_t>& bytes) {
  const auto stored = base::ReadWholeFile(platform::FindIgnoringCase(gameDataRoot, "gen/main_xbox.hdr"));
  if (!stored || stored->size() < kShortestHeaderFile) {
    rex::LogWarning("[ark] gen/main_xbox.hdr not read");
    return false;
  }
  // Must outlive `header`, which holds views into it.
  const base::Bytes plain = Descramble(*stored);
  const auto header = ParseHeader(plain);
  if (!header) return false;

  const auto entry = header->Find(file);
  if (!entry) {
    rex::LogWarning("[ark] {}: not in the archives' table", file);
    return false;
  }
  if (entry->inflatedSize != 0 || entry->offset < 0) {
    rex::LogWarning("[ark] {}: compressed in the archive, not read", file);
    return false;
  }

  // Offsets run through all parts as if they were one file. With parts of 100 and 50 bytes, offset
  // 120 is not in the first, and becomes 20 in the second. An offset past the last part gives
  // false.
  auto offset = static_cast<uint64_t>(entry->offset);
  for (const ArkPart& part : header->parts) {
    if (offset < part.size) return ReadFromPart(gameDataRoot, part, offset, entry->size, bytes);
    offset -= part.size;
  }
  return false;
}

void ReadProfileShaders(const std::filesystem::path& gameDataRoot, const lumabridge::ShaderFileConsumer& consumer) {
  std::vector<uint8_t> archive;
  // The bytes go away when this function returns, so the consumer must not keep the pointer.
  if (ReadArkFile(gameDataRoot, "./xbox_shaders", archive)) consumer(archive.data(), archive.size());
}

}  // namespace sl2
