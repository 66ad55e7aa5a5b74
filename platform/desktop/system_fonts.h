#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace platform {

// A font file of the system's, mapped read-only: only the parts that are checked or drawn from are ever read from the
// disk.
class SystemFont {
 public:
  SystemFont(SystemFont&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  SystemFont& operator=(SystemFont&&) = delete;
  ~SystemFont();

  [[nodiscard]] std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }

  // None when the file is missing, empty or can't be read.
  [[nodiscard]] static std::optional<SystemFont> Map(const std::filesystem::path& path);

 private:
  SystemFont(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  const std::uint8_t* data_;
  std::size_t size_;
};

// The system's fonts that hold Chinese, Japanese and Korean letters, in the order they are to be asked for a letter.
// A font that the system lacks, or that can't be read, is left out.
[[nodiscard]] std::vector<SystemFont> CjkFonts();

}  // namespace platform
