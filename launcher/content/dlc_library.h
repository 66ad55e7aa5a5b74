#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// The packages in the player's DLC folder, which the game reads where they lie, through content_packages.txt.
namespace launcher {

struct DlcLibraryPackage {
  std::filesystem::path path;
  std::string relativePath;  // with backslashes on every system: the package's key in the library file
  std::string displayName;   // never empty
  uint32_t titleId = 0;
  std::string titleName;
  uint64_t fileSize = 0;
  bool forThisGame = false;  // and so on, unless the player turns it off
  bool on = false;
  std::string copyName;  // the folder of its extracted copy, which the game reads instead; empty without one
  uint64_t copyBytes = 0;
};

struct DlcLibrary {
  std::filesystem::path folder;  // empty when none is set
  bool folderAvailable = false;
  std::vector<DlcLibraryPackage> packages;  // by display name

  [[nodiscard]] std::size_t CountForThisGame() const;
  [[nodiscard]] std::size_t CountCopies() const;
  [[nodiscard]] uint64_t TotalCopyBytes() const;
};

// Scans the DLC folder and brings content_packages.txt up to date. While the folder or the library file is out of
// reach, that list stays as it is. For a background task.
[[nodiscard]] DlcLibrary ReadDlcLibrary(const std::filesystem::path& installation);

// Deletes the list when no folder is set.
[[nodiscard]] bool WriteContentPackages(const std::filesystem::path& installation, const DlcLibrary& library);

// Changes the library, the library file and content_packages.txt, or on a failure none of them; the log says why.
[[nodiscard]] bool SetDlcPackagesOn(const std::filesystem::path& installation, DlcLibrary& library,
                                    std::span<const std::size_t> indices, bool on);
[[nodiscard]] inline bool SetDlcPackageOn(const std::filesystem::path& installation, DlcLibrary& library,
                                          std::size_t index, bool on) {
  return SetDlcPackagesOn(installation, library, {&index, 1}, on);
}

struct FreedDlc {
  uint64_t copies = 0;
  uint64_t bytes = 0;
};

// Deletes the extracted copies of the library's packages. For a background task.
[[nodiscard]] FreedDlc FreeDlcCopies(const std::filesystem::path& installation, const DlcLibrary& library);

}  // namespace launcher
