#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "launcher/mods/patch.h"

// A pack's prepared.txt: which results were made from which patch files, and which game files were found not to be a
// patch's base. With it, sizes and times alone tell what is left to do.
namespace launcher {

// The defaults stand for a file that can't be examined.
struct FileStamp {
  uint64_t size = UINT64_MAX;
  int64_t writeTime = INT64_MIN;  // a Windows FILETIME

  [[nodiscard]] static FileStamp Of(const std::filesystem::path& path);
  [[nodiscard]] bool Readable() const { return *this != FileStamp(); }
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The maps' keys are relative paths in lower case.
struct PreparedList {
  struct Made {
    FileStamp patch;
    uint64_t resultSize = 0;
    std::string resultSha256;
  };
  struct Differs {
    FileStamp patch;
    FileStamp gameFile;
  };

  std::map<std::string, Made> okLines;
  std::map<std::string, Differs> differsLines;
  std::map<std::string, std::string> paths;  // as last written

  // Each replaces whatever was known of the path.
  void Record(const std::string& relative, Made made);
  void Record(const std::string& relative, Differs differs);
};

enum class PatchState { UpToDate = 0, MustBeApplied = 1, GameFileDiffers = 2 };

[[nodiscard]] std::filesystem::path PreparedListPath(const std::filesystem::path& packFolder);
// A file that can't be read is an empty list, which only costs the time to make the results again.
[[nodiscard]] PreparedList ReadPreparedList(const std::filesystem::path& packFolder);
[[nodiscard]] bool WritePreparedList(const std::filesystem::path& packFolder, const PreparedList& list);

// The game data folder may be empty.
[[nodiscard]] PatchState PatchStatus(const std::filesystem::path& packFolder,
                                     const std::filesystem::path& gameDataFolder, const std::string& relative,
                                     const PatchHeader& header, const PreparedList& list);

}  // namespace launcher
