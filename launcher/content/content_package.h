#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"

// Reads the console's content packages (STFS: "CON ", "LIVE" and "PIRS" files). No signature or hash is verified.
namespace launcher {

// The header up to the end of its title name; a shorter file is no package.
inline constexpr std::size_t kPackageHeaderSize = 5905;

enum class PackageContent : uint32_t { SavedGame = 1, Marketplace = 2 };

struct PackageHeader {
  PackageContent contentType{};
  uint64_t contentSize = 0;
  uint32_t titleId = 0;
  std::string titleName;
  std::string displayName;               // the first language that has one; may be empty
  std::vector<std::string> rootFolders;  // in lower case; as many as could be read
};

// Nothing for a file that can't be read or is no package.
[[nodiscard]] std::optional<PackageHeader> ReadPackageHeader(const std::filesystem::path& path);

// The title's PNG picture, else the content's, undecoded; empty when there is none.
[[nodiscard]] base::Bytes ReadPackageThumbnail(const std::filesystem::path& path);

// UTF-16BE up to its first zero unit, without trailing blanks, as UTF-8.
[[nodiscard]] std::string DecodeBigEndianName(base::ByteSpan field);

}  // namespace launcher
