/*
 * Builds small game files in memory: an executable header with a chosen CRC-32, a disc partition,
 * a content package and the header of an extracted copy. A partition grows only at its end, sector
 * by sector, with the contents of a directory before its table, because an entry needs the place
 * and size of what it names. DiscEntry later finds such an entry again so that a test can
 * overwrite its fields.
 */
#include "tests/support/content/content_samples.h"

#include <fstream>

#include "base/crc32.h"

namespace test {
namespace {

constexpr std::string_view kDiscMagic = "MICROSOFT*XBOX*MEDIA";
constexpr std::size_t kDescriptor = 32 * kDiscSectorSize;
constexpr std::size_t kEntryHeadSize = 14;

struct Extent {
  uint32_t sector, size;
};

// Relies on the partition ending at a sector boundary, and leaves it so. Empty input adds no
// sector and gives a size of 0.
Extent AppendSectors(std::string& partition, std::string_view bytes) {
  const Extent extent{static_cast<uint32_t>(partition.size() / kDiscSectorSize), static_cast<uint32_t>(bytes.size())};
  // The append is done before the argument of resize is evaluated, so AlignUp sees the new size.
  partition.append(bytes).resize(base::AlignUp(partition.size(), kDiscSectorSize), '\xFF');
  return extent;
}

Extent AppendDirectory(std::string& partition, const Tree& files) {
  std::string table;
  std::size_t last = 0;
  const auto addEntry = [&](std::string_view name, Extent extent, bool directory) {
    // The right link of the previous entry, in units of 4 bytes from the table's start. After a
    // first entry with a name of 5 letters, 14 + 5 = 19 is padded to 20, and the link is 5.
    if (!table.empty()) base::StoreLittle(&table[last + 2], static_cast<uint16_t>(table.size() / 4));
    last = table.size();
    table.append(kEntryHeadSize, '\0').append(name).resize(base::AlignUp(table.size(), 4), '\xFF');
    base::StoreLittle(&table[last + 4], extent);
    table[last + 12] = directory ? 0x10 : 0x20;
    table[last + 13] = static_cast<char>(name.size());
  };

  std::map<std::string, Tree> directories;
  for (const auto& [path, contents] : files) {
    if (const std::size_t slash = path.find('/'); slash != std::string::npos) {
      // "a/b/c" goes to directory "a" as "b/c", which the recursion splits again.
      directories[path.substr(0, slash)][path.substr(slash + 1)] = contents;
    } else {
      addEntry(path, AppendSectors(partition, contents), false);
    }
  }
  for (const auto& [name, inside] : directories) addEntry(name, AppendDirectory(partition, inside), true);
  return AppendSectors(partition, table);
}

// Writes no terminator: callers pass zeroed bytes with room to spare.
void StoreName(std::string& bytes, std::size_t offset, std::u16string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) base::StoreBig(&bytes[offset + 2 * i], name[i]);
}

// Runs the CRC's register backwards from the wanted result.
uint32_t WordGivingCrc(std::string_view before, uint32_t crc) {
  // A forward step that shifts out a 1 applies the polynomial, whose top bit is set, so the top
  // bit tells which steps to undo with it. After 32 steps back the register is what it was before
  // the word, combined with the word; the XOR with the register after `before` leaves the word.
  uint32_t state = ~crc;
  for (int bit = 0; bit < 32; ++bit) state = state >> 31 ? (state ^ 0xEDB88320) << 1 | 1 : state << 1;
  return state ^ ~base::Crc32(base::AsBytes(before));
}

}  // namespace

std::string GameExecutable(uint32_t titleId, uint32_t crc) {
  std::string bytes = "XEX2";
  bytes.resize(68);
  base::StoreBig<uint32_t>(&bytes[20], 2);
  base::StoreBig<uint32_t>(&bytes[24], 0x00010100);
  // The second of two header entries of 8 bytes. Its value at 36 is an offset, 48, and the title
  // stands 12 bytes into the record there, at 60.
  base::StoreBig<uint32_t>(&bytes[32], 0x00040006);
  base::StoreBig<uint32_t>(&bytes[36], 48);
  base::StoreBig(&bytes[48 + 12], titleId);
  // Has to come last: the CRC covers the 64 bytes before it, so a later change to them would spoil
  // the result.
  base::StoreLittle(&bytes[64], WordGivingCrc(std::string_view(bytes).substr(0, 64), crc));
  return bytes;
}

std::string DiscPartition(const Tree& files) {
  // 32 sectors and the descriptor's own, so the first content lands in sector 33.
  std::string partition(kDescriptor + kDiscSectorSize, '\0');
  const Extent root = AppendDirectory(partition, files);
  partition.replace(kDescriptor, kDiscMagic.size(), kDiscMagic);
  partition.replace(kDescriptor + kDiscSectorSize - kDiscMagic.size(), kDiscMagic.size(), kDiscMagic);
  base::StoreLittle(&partition[kDescriptor + kDiscMagic.size()], root);
  return partition;
}

// Searches for the length byte and the name, from the end, where the tables follow the contents.
// The length is byte 13 of an entry, hence + 1 - 14. For a name that is not there the offset wraps
// to a huge value, and at() throws in the setters.
DiscEntry::DiscEntry(std::string& partition, std::string_view name)
    : bytes(partition),
      offset(partition.rfind(static_cast<char>(name.size()) + std::string(name)) + 1 - kEntryHeadSize) {}

void DiscEntry::SetLeftLinkTo(const DiscEntry& other) const {
  // Links count from the start of the table, which is a sector boundary; this holds for an entry
  // in the table's first sector.
  base::StoreLittle(&bytes.at(offset), static_cast<uint16_t>(other.offset % kDiscSectorSize / 4));
}

void DiscEntry::SetSector(uint32_t sector) const { base::StoreLittle(&bytes.at(offset + 4), sector); }

void DiscEntry::SetSize(uint32_t size) const { base::StoreLittle(&bytes.at(offset + 8), size); }

uint32_t DiscEntry::TableSector() const { return static_cast<uint32_t>(offset / kDiscSectorSize); }

void WriteDiscImage(const std::filesystem::path& path, std::string_view partition, uint64_t partitionOffset) {
  // Opening empties an existing file, and what the seek skips reads as zeros.
  std::ofstream(path, std::ios::binary).seekp(static_cast<std::streamoff>(partitionOffset)) << partition;
}

std::string PackageBytes(const PackageSample& sample) {
  constexpr std::size_t kFileTable = kPackageHashTable + 0x1000;
  std::string bytes = sample.magic;
  bytes.resize(kFileTable + 0x1000);
  base::StoreBig<uint32_t>(&bytes[0x340], 0x971A);
  base::StoreBig(&bytes[0x344], sample.contentType);
  base::StoreBig(&bytes[0x34C], sample.contentSize);
  base::StoreBig(&bytes[0x360], sample.titleId);
  bytes[0x37B] = 1;  // one copy of each hash table
  bytes[0x37C] = 1;  // one block of file table, block 0
  // Slots are 128 bytes apart, room for 64 UTF-16 units each.
  StoreName(bytes, 0x411 + 128 * sample.displayNameSlot, sample.displayName);
  StoreName(bytes, 0x1691, sample.titleName);

  bytes.replace(kFileTable, sample.rootFolder.size(), sample.rootFolder);
  // The name's length with the folder flag: "songs" gives 0x80 | 5 = 0x85.
  bytes[kFileTable + 40] = static_cast<char>(0x80 | sample.rootFolder.size());
  // 0xFFFF as the parent places the folder at the root.
  base::StoreBig<uint16_t>(&bytes[kFileTable + 50], 0xFFFF);
  return bytes;
}

std::string CopyHeaderBytes(std::u16string_view displayName) {
  // 8 bytes and room for 128 UTF-16 units; a shorter name ends at the zeros.
  std::string bytes(264, '\0');
  StoreName(bytes, 8, displayName);
  return bytes;
}

}  // namespace test
