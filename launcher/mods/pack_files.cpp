/*
 * Finds the places inside a pack's folder and lists what lies there. The path functions look names
 * up without regard to letter case, so a pack also works where the file system tells case apart.
 * ListPackFiles walks a folder through CollectFiles; ListPatches builds on it and turns the
 * patches' paths into those of the game files they apply to.
 */
#include "launcher/mods/pack_files.h"

#include <algorithm>

#include "base/text.h"
#include "launcher/mods/mod_toml.h"
#include "launcher/mods/patch.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using platform::FileType;
using platform::FindIgnoringCase;
using platform::ToPath;

constexpr std::string_view kPatchSuffix = ".delta";

fs::path PatchesFolder(const fs::path& packFolder) { return FindIgnoringCase(packFolder, "patches"); }

// Nothing for a link that leads nowhere.
std::optional<FileType> TypeBehindLinks(const platform::FolderEntry& entry) {
  if (entry.type != FileType::Link) return entry.type;
  const auto info = platform::Examine(entry.path);
  return info ? std::optional(info->type) : std::nullopt;
}

[[nodiscard]] bool CollectFiles(const fs::path& folder, const std::string& prefix, std::vector<std::string>& files) {
  const platform::Listing listing = platform::ListFolder(folder);
  if (!listing.status) return false;
  for (const platform::FolderEntry& entry : listing.entries) {
    const std::optional<FileType> type = TypeBehindLinks(entry);
    if (!type) return false;
    // The entry's own type counts here, so a linked folder isn't entered and a loop of links can't
    // trap the walk. The next line goes by what a link leads to, so a linked file is listed.
    if (entry.type == FileType::Folder && !CollectFiles(entry.path, prefix + entry.name + '/', files)) return false;
    if (type == FileType::File && !IsPartialOutput(entry.name)) files.push_back(prefix + entry.name);
  }
  return true;
}

}  // namespace

fs::path ModTomlPath(const fs::path& packFolder) { return FindIgnoringCase(packFolder, kModTomlName); }

fs::path PackFilesFolder(const fs::path& packFolder) { return FindIgnoringCase(packFolder, "files"); }

fs::path PatchPath(const fs::path& packFolder, std::string_view relative) {
  return FindIgnoringCase(PatchesFolder(packFolder), platform::WithSuffix(ToPath(relative), kPatchSuffix));
}

fs::path PatchResultPath(const fs::path& packFolder, std::string_view relative) {
  return FindIgnoringCase(PackFilesFolder(packFolder), ToPath(relative));
}

fs::path PatchBasePath(const fs::path& gameDataFolder, std::string_view relative) {
  return FindIgnoringCase(gameDataFolder, ToPath(relative));
}

std::optional<std::vector<std::string>> ListPackFiles(const fs::path& folder) {
  std::vector<std::string> files;
  const auto info = platform::Examine(folder);
  if (!info && !info.GetStatus().NotFound()) return std::nullopt;
  if (info && info->type == FileType::Folder && !CollectFiles(folder, "", files)) return std::nullopt;
  return files;
}

std::optional<std::vector<std::string>> ListPatches(const fs::path& packFolder) {
  std::optional<std::vector<std::string>> paths = ListPackFiles(PatchesFolder(packFolder));
  if (!paths) return std::nullopt;
  std::erase_if(*paths, [](const std::string& path) {
    // The `<=` also drops a file named just ".delta", which would leave an empty path.
    return path.size() <= kPatchSuffix.size() || !base::EndsWithIgnoringCase(path, kPatchSuffix);
  });
  // "maps/a.bin.DELTA" loses its last 6 characters and becomes "maps/a.bin".
  for (std::string& path : *paths) path.resize(path.size() - kPatchSuffix.size());
  // After the cut, since the suffix changes the order: "a-b.delta" sorts before "a.delta", but "a"
  // before "a-b".
  std::ranges::sort(*paths);
  return paths;
}

}  // namespace launcher
