#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace launcher {

struct ZipEntry {
  std::string name;  // with '/' separators, and not judged: check it before using it as a path
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint64_t localHeaderOffset = 0;

  bool IsFolder() const { return name.ends_with('/'); }
};

// Reads stored and deflated entries of an archive that it holds whole in memory. No ZIP64, no encryption.
// On failure `error` gets an English text; on success it is left alone.
class ZipArchive {
 public:
  [[nodiscard]] bool Open(const std::filesystem::path& path, std::string& error);
  [[nodiscard]] bool Open(base::Bytes data, std::string& error);

  // In the order of the central directory.
  const std::vector<ZipEntry>& Entries() const { return entries_; }

  // On success `contents` holds exactly `entry.size` bytes with the entry's CRC-32.
  [[nodiscard]] bool ReadEntry(const ZipEntry& entry, base::Bytes& contents, std::string& error) const;

 private:
  base::Bytes data_;
  std::vector<ZipEntry> entries_;
};

}  // namespace launcher
