#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "platform/status.h"

namespace base {

platform::Result<Bytes> ReadWholeFile(const std::filesystem::path& path);
platform::Result<std::string> ReadWholeText(const std::filesystem::path& path);

// Writes the file in place and returns once its bytes are on the disk: for a temporary name that a later move makes
// count.
platform::Status WriteDurably(const std::filesystem::path& path, ByteSpan bytes);
inline platform::Status WriteDurably(const std::filesystem::path& path, std::string_view text) {
  return WriteDurably(path, AsBytes(text));
}

// Writes to the name with ".tmp" appended and moves that over the file, so the file is always the old one or the new
// one, and a failure leaves no temporary file. The folder must exist. One writer at a time for each file.
platform::Status WriteWholeFile(const std::filesystem::path& path, ByteSpan bytes);
inline platform::Status WriteWholeFile(const std::filesystem::path& path, std::string_view text) {
  return WriteWholeFile(path, AsBytes(text));
}

}  // namespace base
