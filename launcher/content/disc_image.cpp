/*
 * Finds the game partition in a disc image and lists its directories and files. ReadDiscImage
 * tries the known partition offsets until a descriptor turns up, then XdvdfsWalk goes down from
 * the root: WalkDirectory loads a table, WalkTree visits its entries, and Add records each and
 * calls WalkDirectory again for a directory. The walk fills the listing but also reads its
 * partitionOffset, which must be set first. ReadDiscFile and XexTitleId work apart from the walk,
 * on one file's offset or bytes.
 */
#include "launcher/content/disc_image.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "base/byte_reader.h"
#include "base/safe_names.h"
#include "base/utf8.h"
#include "platform/file.h"

namespace launcher {
namespace {

using platform::File;

constexpr uint64_t kSectorSize = 2048;
// Where the game partition begins: in a bare partition, and on the three kinds of disc.
constexpr uint64_t kPartitionOffsets[] = {0, 0xFD90000, 0x2080000, 0x18300000};
constexpr uint64_t kDescriptorSector = 32;
constexpr std::string_view kDescriptorMagic = "MICROSOFT*XBOX*MEDIA";

constexpr std::size_t kMaxDepth = 32;
constexpr std::size_t kMaxEntries = 100'000;
constexpr uint32_t kMaxTableSize = 64 << 20;
constexpr uint64_t kMaxFileInMemory = 256 << 20;

// A run of bytes in the partition: a directory's table, or a file.
struct Extent {
  uint32_t sector = 0;
  uint32_t size = 0;

  // Braces evaluate from left to right, so the sector is read before the size; parentheses
  // wouldn't promise that order.
  static Extent Read(base::ByteReader& reader) { return {reader.Little<uint32_t>(), reader.Little<uint32_t>()}; }
  friend bool operator==(const Extent&, const Extent&) = default;
};

// A table is a binary tree of these. The links count in words from the table's start, and 0 is none.
struct TableEntry {
  static constexpr std::size_t kLinkUnit = 4;
  static constexpr uint16_t kPaddingLink = 0xFFFF;
  static constexpr uint8_t kDirectoryAttribute = 0x10;
  // No link reaches further into a table: the last possible entry, with the longest name, ends here.
  static constexpr uint32_t kReach = UINT16_MAX * kLinkUnit + 14 + UINT8_MAX;

  uint16_t left;
  uint16_t right;
  Extent extent;
  uint8_t attributes;
  uint8_t nameLength;

  static TableEntry Read(base::ByteReader& reader) {
    return {reader.Little<uint16_t>(), reader.Little<uint16_t>(), Extent::Read(reader), reader.Little<uint8_t>(),
            reader.Little<uint8_t>()};
  }
  bool IsPadding() const { return left == kPaddingLink && right == kPaddingLink; }
};

std::string Utf8FromLatin1(base::ByteSpan bytes) {
  std::string text;
  // A Latin-1 byte is its own code point: 0xE9 becomes U+00E9.
  for (const uint8_t byte : bytes) base::AppendCodePoint(text, byte);
  return text;
}

std::optional<Extent> ReadRootTable(File& image, uint64_t partitionOffset) {
  std::array<uint8_t, kSectorSize> sector;
  if (!image.ReadExactly(partitionOffset + kDescriptorSector * kSectorSize, sector)) return std::nullopt;
  const std::string_view text = base::AsText(sector);
  // The magic has to stand at both ends of the sector; the root table's extent follows the first.
  if (!text.starts_with(kDescriptorMagic) || !text.ends_with(kDescriptorMagic)) return std::nullopt;
  return Extent::Read(base::ByteReader(sector).Skip(kDescriptorMagic.size()));
}

// Its functions return false for a damaged file system.
class XdvdfsWalk {
 public:
  XdvdfsWalk(File& image, uint64_t imageSize, DiscListing& listing)
      : image_(image), imageSize_(imageSize), listing_(listing) {}

  bool WalkDirectory(Extent table, const std::string& prefix) {
    if (table.size == 0) return true;
    // Only the tables around this one are compared, so two directories may share a table. The
    // limit on entries bounds what such sharing can add up to.
    const bool containsItself = std::ranges::find(enclosing_, table) != enclosing_.end();
    if (containsItself || enclosing_.size() > kMaxDepth || table.size > kMaxTableSize || !InImage(table)) return false;

    // At most 65535 * 4 + 14 + 255 = 262,409 bytes are loaded, however large the table says it is.
    base::Bytes bytes(std::min(table.size, TableEntry::kReach));
    if (!image_.ReadExactly(OffsetOf(table), bytes)) return false;
    enclosing_.push_back(table);
    const bool sound = WalkTree(base::ByteReader(bytes), prefix);
    enclosing_.pop_back();
    return sound;
  }

 private:
  // kSectorSize has 64 bits, so the product can't overflow even for sector 0xFFFFFFFF.
  uint64_t OffsetOf(Extent extent) const { return listing_.partitionOffset + extent.sector * kSectorSize; }
  bool InImage(Extent extent) const { return OffsetOf(extent) + extent.size <= imageSize_; }

  bool WalkTree(base::ByteReader table, const std::string& prefix) {
    // An explicit stack, so a lopsided tree can't use up the call stack. Link 0 is the tree's root
    // here, while in an entry it means no child.
    std::vector<uint16_t> waiting = {0};
    std::unordered_set<uint16_t> visited;
    while (!waiting.empty()) {
      const uint16_t link = waiting.back();
      waiting.pop_back();
      // A link to an entry already seen is passed over, which ends a loop within the table.
      if (!visited.insert(link).second) continue;

      // Link 3 is byte 12. Reading the 14 fixed bytes leaves the reader at the name, so Take must
      // come right after.
      const TableEntry entry = TableEntry::Read(table.Seek(link * TableEntry::kLinkUnit));
      // Filler is skipped before its name is looked at, and doesn't make the table damaged.
      if (table.Ok() && entry.IsPadding()) continue;
      const std::string name = Utf8FromLatin1(table.Take(entry.nameLength));
      if (!table.Ok() || !base::WindowsAcceptsName(name) || !Add(entry, prefix + name)) return false;
      if (entry.left != 0) waiting.push_back(entry.left);
      if (entry.right != 0) waiting.push_back(entry.right);
    }
    return true;
  }

  bool Add(const TableEntry& entry, const std::string& path) {
    if (listing_.directories.size() + listing_.files.size() > kMaxEntries) return false;
    if (entry.attributes & TableEntry::kDirectoryAttribute) {
      listing_.directories.push_back(path);
      return WalkDirectory(entry.extent, path + '/');
    }
    if (!InImage(entry.extent)) return false;
    listing_.files.push_back({path, OffsetOf(entry.extent), entry.extent.size});
    // Files that share sectors each count in full, so the total can exceed the image's size.
    listing_.totalBytes += entry.extent.size;
    return true;
  }

  File& image_;
  uint64_t imageSize_;
  DiscListing& listing_;
  std::vector<Extent> enclosing_;  // the tables being walked, from the root down
};

}  // namespace

DiscResult ReadDiscImage(const std::filesystem::path& image, DiscListing& listing) {
  listing = {};
  auto file = File::Open(image, File::Mode::Read);
  if (!file) return DiscResult::CannotOpen;
  const auto imageSize = file->Size();
  if (!imageSize) return DiscResult::NotADisc;

  for (const uint64_t partitionOffset : kPartitionOffsets) {
    const std::optional<Extent> root = ReadRootTable(*file, partitionOffset);
    if (!root) continue;
    listing.partitionOffset = partitionOffset;
    // The first descriptor found decides: if its walk fails, the remaining offsets aren't tried.
    const bool sound = XdvdfsWalk(*file, *imageSize, listing).WalkDirectory(*root, "");
    return sound && !listing.files.empty() ? DiscResult::Listed : DiscResult::Damaged;
  }
  return DiscResult::NotADisc;
}

std::optional<base::Bytes> ReadDiscFile(const std::filesystem::path& image, const DiscFile& file) {
  auto opened = File::Open(image, File::Mode::Read);
  // The size is checked before the buffer is allocated; exactly 256 MiB still passes.
  if (!opened || file.size > kMaxFileInMemory) return std::nullopt;
  base::Bytes bytes(file.size);
  if (!opened->ReadExactly(file.offset, bytes)) return std::nullopt;
  return bytes;
}

uint32_t XexTitleId(base::ByteSpan executable) {
  constexpr std::string_view kMagic = "XEX2";
  constexpr std::size_t kHeaderCountOffset = 20;
  constexpr uint32_t kExecutionInfoKey = 0x00040006;
  constexpr std::size_t kTitleIdOffset = 12;

  base::ByteReader reader(executable);
  if (reader.TakeText(kMagic.size()) != kMagic) return 0;
  // Pairs of key and value start right after the count, at byte 24. If the count promises more
  // than the data holds, the loop ends when the reader runs out.
  for (auto count = reader.Seek(kHeaderCountOffset).Big<uint32_t>(); count > 0 && reader.Ok(); --count) {
    const auto key = reader.Big<uint32_t>();
    const auto value = reader.Big<uint32_t>();
    // The value is an offset from the executable's start: 0x2000 puts the title ID at 0x200C.
    if (key == kExecutionInfoKey) return reader.Seek(value).Skip(kTitleIdOffset).Big<uint32_t>();
  }
  return 0;
}

}  // namespace launcher
