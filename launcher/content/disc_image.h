#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"

// Reads the console's disc images (XDVDFS). They come from strangers, so nothing in one is used unchecked.
namespace launcher {

struct DiscFile {
  std::string path;     // UTF-8, with '/' between elements that Windows accepts as names
  uint64_t offset = 0;  // in the image file
  uint64_t size = 0;
};

struct DiscListing {
  uint64_t partitionOffset = 0;
  std::vector<std::string> directories;  // each before those inside it
  std::vector<DiscFile> files;
  uint64_t totalBytes = 0;
};

enum class DiscResult { Listed, CannotOpen, NotADisc, Damaged };

// An image without a file counts as damaged. The listing means nothing unless the result is Listed.
[[nodiscard]] DiscResult ReadDiscImage(const std::filesystem::path& image, DiscListing& listing);

// Nothing when the file can't be read whole, or is larger than 256 MiB.
[[nodiscard]] std::optional<base::Bytes> ReadDiscFile(const std::filesystem::path& image, const DiscFile& file);

// 0 unless the bytes are an executable (XEX2) that names its title.
[[nodiscard]] uint32_t XexTitleId(base::ByteSpan executable);

}  // namespace launcher
