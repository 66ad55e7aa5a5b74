// The two files through which a preparation speaks to other programs. Failures to write them are ignored.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace lumabridge {

// Always one whole line: the phase, the jobs finished, all jobs, and for a failure its reason.
class ProgressFile {
 public:
  explicit ProgressFile(std::filesystem::path path) : path_(std::move(path)) {}

  void Write(std::string_view phase, uint64_t finished, uint64_t total, std::string_view text = {}) const;

 private:
  std::filesystem::path path_;
};

// The file's size and its last write, in 100-nanosecond ticks since 1601; empty when they cannot be read.
[[nodiscard]] std::string FileStamp(const std::filesystem::path& path);

// Records the program, the list and the driver that a preparation was made with, to tell when it is out of date.
void WritePreparedMarker(const std::filesystem::path& marker, const std::filesystem::path& list,
                         std::string_view driverKey);

}  // namespace lumabridge
