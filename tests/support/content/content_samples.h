#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/build_info.h"
#include "tests/support/files.h"

// Small disc images and content packages, written from the formats' descriptions.
namespace test {

// An XEX2 header of the title, with four more bytes that give the whole that CRC-32.
[[nodiscard]] std::string GameExecutable(uint32_t titleId = build::kTitleId, uint32_t crc = build::kExpectedXexCrc32);

inline constexpr std::size_t kDiscSectorSize = 2048;

// The game partition of a disc with these files; each byte of a path is one Latin-1 letter. The root's table is the
// last thing in it. Each entry has the next one, by name, as its right subtree.
[[nodiscard]] std::string DiscPartition(const Tree& files);

// The entry of that name within a partition, for a test to damage.
struct DiscEntry {
  DiscEntry(std::string& partition, std::string_view name);

  void SetLeftLinkTo(const DiscEntry& other) const;
  void SetSector(uint32_t sector) const;
  void SetSize(uint32_t size) const;
  [[nodiscard]] uint32_t TableSector() const;

  std::string& bytes;
  std::size_t offset;
};

// The file is sparse where the system allows.
void WriteDiscImage(const std::filesystem::path& path, std::string_view partition, uint64_t partitionOffset = 0);

struct PackageSample {
  std::u16string displayName;
  uint32_t titleId = build::kTitleId;
  std::u16string titleName = u"Stagelark 2";
  uint32_t contentType = 2;
  uint64_t contentSize = 0;
  std::string magic = "LIVE";
  int displayNameSlot = 0;
  std::string rootFolder = "songs";  // the only entry of its one table block
};

inline constexpr std::size_t kPackageHashTable = 0xA000;

[[nodiscard]] std::string PackageBytes(const PackageSample& sample);
// The header file of an extracted copy.
[[nodiscard]] std::string CopyHeaderBytes(std::u16string_view displayName);

}  // namespace test
