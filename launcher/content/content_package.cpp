/*
 * Opens a package file, checks its magic and picks header fields by fixed offset.
 * ReadPackageHeader also follows the chain of file table blocks to list the folders at the
 * package's root, with BlockLayout turning block numbers into file offsets. ReadPackageThumbnail
 * reads a longer start of the file and copies out one picture. Both go through OpenPackage, where
 * the buffer's size decides how long a file has to be.
 */
#include "launcher/content/content_package.h"

#include <algorithm>
#include <array>

#include "base/byte_reader.h"
#include "base/text.h"
#include "base/utf8.h"
#include "platform/file.h"

namespace launcher {
namespace {

constexpr std::string_view kMagics[] = {"CON ", "LIVE", "PIRS"};

// Offsets in the header.
namespace field {
constexpr std::size_t kHeaderSize = 0x340;
constexpr std::size_t kContentType = 0x344;
constexpr std::size_t kContentSize = 0x34C;
constexpr std::size_t kTitleId = 0x360;
constexpr std::size_t kBlockSeparation = 0x37B;
constexpr std::size_t kTableBlockCount = 0x37C;
constexpr std::size_t kTableFirstBlock = 0x37E;
constexpr std::size_t kDescriptorType = 0x3A9;
constexpr std::size_t kDisplayNames = 0x411;
constexpr std::size_t kTitleName = 0x1691;
constexpr std::size_t kContentThumbnailSize = 0x1712;
constexpr std::size_t kTitleThumbnailSize = 0x1716;
constexpr std::size_t kContentThumbnail = 0x171A;
constexpr std::size_t kTitleThumbnail = 0x571A;
}  // namespace field

constexpr std::size_t kNameSize = 128;
constexpr int kDisplayNameSlots = 18;
constexpr uint32_t kStfsDescriptor = 0;
// The room for each picture: 0x171A + 0x4000 is 0x571A, where the title's picture begins.
constexpr std::size_t kMaxThumbnailSize = 0x4000;
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";

constexpr uint64_t kBlockSize = 4096;
constexpr uint32_t kBlockNumberMask = 0xFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFF;
// Bounds the work on a chain that leads back to itself: at most 1024 blocks of 64 entries.
constexpr uint32_t kMaxTableBlocks = 1024;

// Hash tables lie between the data blocks, in three levels, once or twice each.
class BlockLayout {
 public:
  // An odd block separation gives spacing 0, one table at each place; an even one gives 1, two
  // tables. The header size is rounded up to a whole block: 0x971A puts the first table at 0xA000.
  BlockLayout(uint32_t headerSize, uint8_t blockSeparation)
      : firstTable_(base::AlignUp<uint64_t>(headerSize, kBlockSize)), spacing_(1 - (blockSeparation & 1)) {}

  // Counts the data blocks and tables in front of the block. With single tables, block 0 is at
  // position 1, behind its own table, and block 170 at 170 + 2 + 1 = 173, behind two level 0
  // tables and one of level 1.
  uint64_t DataOffset(uint64_t block) const {
    uint64_t position = block + TablesUpTo(block, kLevel0Span);
    if (block >= kLevel0Span) position += TablesUpTo(block, kLevel1Span);
    if (block >= kLevel1Span) position += TablesUpTo(block, kLevel2Span);
    return firstTable_ + position * kBlockSize;
  }

  // The word of the block's hash entry that ends in the number of the next block.
  uint64_t LinkOffset(uint64_t block) const {
    // Position of the level 0 table that covers the block. For block 170 it is 1 * 171 + 1 = 172
    // with single tables, right before the data at 173, and 1 * 172 + 2 = 174 with double ones.
    uint64_t table = 0;
    if (block >= kLevel0Span)
      table = block / kLevel0Span * (kLevel0Span + 1 + spacing_) + TablesUpTo(block, kLevel1Span);
    if (block >= kLevel1Span) table += uint64_t{1} << spacing_;
    return firstTable_ + table * kBlockSize + block % kLevel0Span * kHashEntrySize + kHashSize;
  }

 private:
  // The data blocks that one table of each level covers.
  static constexpr uint64_t kLevel0Span = 170;
  static constexpr uint64_t kLevel1Span = kLevel0Span * kLevel0Span;
  static constexpr uint64_t kLevel2Span = kLevel1Span * kLevel0Span;
  static constexpr uint64_t kHashEntrySize = 24;
  static constexpr uint64_t kHashSize = 20;

  // Counts the span that the block is in as well as the full ones before it; the shift doubles
  // that for paired tables.
  uint64_t TablesUpTo(uint64_t block, uint64_t span) const { return (block / span + 1) << spacing_; }

  uint64_t firstTable_;
  unsigned spacing_;
};

// Fills `start` with the package's first bytes; nothing unless they are all there and begin as a package does.
std::optional<platform::File> OpenPackage(const std::filesystem::path& path, std::span<uint8_t> start) {
  auto file = platform::File::Open(path, platform::File::Mode::Read);
  if (!file || !file->ReadExactly(0, start)) return std::nullopt;
  const auto isMagic = [&](std::string_view magic) { return base::AsText(start).starts_with(magic); };
  if (std::ranges::none_of(kMagics, isMagic)) return std::nullopt;
  return *std::move(file);
}

void CollectRootFolders(base::ByteSpan tableBlock, std::vector<std::string>& folders) {
  constexpr std::size_t kEntrySize = 64, kFlags = 40, kParent = 50;
  constexpr uint8_t kFolderFlag = 0x80, kNameLengthMask = 0x3F;
  constexpr uint16_t kInRoot = 0xFFFF;

  // A zero first byte ends this block's entries. The block size is a multiple of 64, so each
  // subspan is whole.
  for (std::size_t start = 0; start < tableBlock.size() && tableBlock[start] != 0; start += kEntrySize) {
    base::ByteReader entry(tableBlock.subspan(start, kEntrySize));
    // One byte holds the folder flag and the name's length: 0x84 is a folder with a name of four
    // characters.
    const auto flags = entry.Seek(kFlags).Big<uint8_t>();
    if ((flags & kFolderFlag) && entry.Seek(kParent).Big<uint16_t>() == kInRoot) {
      folders.push_back(base::AsciiLower(entry.Seek(0).TakeText(flags & kNameLengthMask)));
    }
  }
}

std::vector<std::string> ReadRootFolders(platform::File& file, base::ByteReader header) {
  const auto headerSize = header.Seek(field::kHeaderSize).Big<uint32_t>();
  const BlockLayout layout(headerSize, header.Seek(field::kBlockSeparation).Big<uint8_t>());
  uint32_t blocksLeft = std::min<uint32_t>(header.Seek(field::kTableBlockCount).Little<uint16_t>(), kMaxTableBlocks);
  // The number is three bytes wide and little-endian, while the links read below are big-endian;
  // the mask drops the fourth byte.
  uint32_t block = header.Seek(field::kTableFirstBlock).Little<uint32_t>() & kBlockNumberMask;

  std::vector<std::string> folders;
  std::array<uint8_t, kBlockSize> data;
  // A read that fails ends the walk but keeps the folders found so far.
  while (blocksLeft > 0 && block != kEndOfChain && file.ReadExactly(layout.DataOffset(block), data)) {
    CollectRootFolders(data, folders);
    std::array<uint8_t, sizeof(uint32_t)> link;
    if (--blocksLeft == 0 || !file.ReadExactly(layout.LinkOffset(block), link)) break;
    block = base::LoadBig<uint32_t>(link.data()) & kBlockNumberMask;
  }
  return folders;
}

// Returns a view into the header's buffer, so the caller must copy the picture before the buffer
// goes. A size with no room for data after the signature, or above the limit, gives an empty view.
base::ByteSpan Thumbnail(base::ByteReader header, std::size_t sizeField, std::size_t start) {
  const auto size = header.Seek(sizeField).Big<uint32_t>();
  if (size <= kPngSignature.size() || size > kMaxThumbnailSize) return {};
  const base::ByteSpan picture = header.Seek(start).Take(size);
  return base::AsText(picture).starts_with(kPngSignature) ? picture : base::ByteSpan();
}

}  // namespace

std::optional<PackageHeader> ReadPackageHeader(const std::filesystem::path& path) {
  std::array<uint8_t, kPackageHeaderSize> bytes;
  auto file = OpenPackage(path, bytes);
  if (!file) return std::nullopt;

  base::ByteReader reader(bytes);
  PackageHeader header;
  header.contentType = reader.Seek(field::kContentType).Big<PackageContent>();
  header.contentSize = reader.Seek(field::kContentSize).Big<uint64_t>();
  header.titleId = reader.Seek(field::kTitleId).Big<uint32_t>();
  header.titleName = DecodeBigEndianName(reader.Seek(field::kTitleName).Take(kNameSize));
  // The slots follow one another, 128 bytes each. One that holds only blanks decodes to an empty
  // name and is passed over too.
  reader.Seek(field::kDisplayNames);
  for (int slot = 0; slot < kDisplayNameSlots && header.displayName.empty(); ++slot) {
    header.displayName = DecodeBigEndianName(reader.Take(kNameSize));
  }
  if (reader.Seek(field::kDescriptorType).Big<uint32_t>() == kStfsDescriptor) {
    header.rootFolders = ReadRootFolders(*file, reader);
  }
  return header;
}

base::Bytes ReadPackageThumbnail(const std::filesystem::path& path) {
  // Reaches to the end of the title's picture, so a file shorter than 38,682 bytes yields no
  // picture.
  base::Bytes bytes(field::kTitleThumbnail + kMaxThumbnailSize);
  if (!OpenPackage(path, bytes)) return {};

  const base::ByteReader header(bytes);
  base::ByteSpan picture = Thumbnail(header, field::kTitleThumbnailSize, field::kTitleThumbnail);
  if (picture.empty()) picture = Thumbnail(header, field::kContentThumbnailSize, field::kContentThumbnail);
  return {picture.begin(), picture.end()};
}

std::string DecodeBigEndianName(base::ByteSpan field) {
  base::ByteReader reader(field);
  std::u16string units;
  while (const auto unit = reader.Big<char16_t>()) units.push_back(unit);
  // With only blanks, or no units, find_last_not_of gives npos; adding 1 wraps it to 0 and
  // everything is erased.
  units.erase(units.find_last_not_of(u' ') + 1);
  return base::Utf8FromUtf16(units);
}

}  // namespace launcher
