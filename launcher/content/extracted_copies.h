#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Content that the game program has extracted into the content root, one folder a copy. The launcher never makes one.
namespace launcher {

struct CopyFolder {
  std::filesystem::path path;
  std::string folder;      // the path's last element
  std::string headerName;  // empty when its header file gives none
  bool on = false;
};

// Those that are on, then those that are off, unmeasured.
[[nodiscard]] std::vector<CopyFolder> FindExtractedCopies(const std::filesystem::path& installation);

struct InstalledDlc {
  std::string folder;
  std::string name;
  uint64_t bytes = 0;
  bool on = false;
};

// Sorted by name. Visits every file of every copy, so it belongs on a background task.
[[nodiscard]] std::vector<InstalledDlc> ListInstalledDlc(const std::filesystem::path& installation);

// Moves the copy into or out of the folder that the game reads. On a failure it stays, and the log says why.
[[nodiscard]] bool SetExtractedCopyOn(const std::filesystem::path& installation, const InstalledDlc& copy, bool on);

// True when there was such a copy and nothing of it is left. While anything may be left, its header stays.
[[nodiscard]] bool DeleteExtractedCopy(const std::filesystem::path& installation, const std::string& folder);

}  // namespace launcher
