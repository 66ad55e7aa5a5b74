/*
 * Deletes a pack in steps that can be undone until its switch is off. RemoveModPack checks the
 * index and the name, clears what earlier removals left, renames the folder to a dotted name and
 * switches the pack off in the enabled list. Then the entry goes and DeleteTree deletes the files;
 * one that can't be deleted is reported, but the pack stays off the list.
 */
#include "launcher/mods/pack_removal.h"

#include <fmt/core.h>

#include "platform/file_identity.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using platform::ToPath;
using platform::ToUtf8;

constexpr char kRemovingPrefix[] = ".removing ";

// Windows drops a name's final dots and blanks, so the path of a folder "neon." would lead to its neighbour "neon".
bool NamesOnlyItself(const fs::path& modsFolder, const std::string& name) {
  if (name.empty() || name.starts_with('.') || name.find_first_of("/\\:") != std::string::npos) return false;
  // "neon. ." becomes "neon". A name of blanks alone becomes empty, as npos plus 1 is 0, and is
  // then compared with the Mods folder itself.
  const std::string shortened = name.substr(0, name.find_last_not_of(". ") + 1);
  return shortened == name || !platform::IsSameFile(modsFolder / ToPath(name), modsFolder / ToPath(shortened));
}

// Removes links themselves, and stops at the first path that can't be deleted. True when nothing is left.
bool DeleteTree(const fs::path& path, fs::path& firstFailure) {
  const auto info = platform::Examine(path, platform::Links::DontFollow);
  if (info.GetStatus().NotFound()) return true;
  platform::Listing contents{.status = info.GetStatus()};
  if (info && info->type == platform::FileType::Folder) contents = platform::ListFolder(path);
  if (contents.status) {
    for (const platform::FolderEntry& entry : contents.entries) {
      if (!DeleteTree(entry.path, firstFailure)) return false;
    }
    if (platform::Remove(path)) return true;
  }
  // Set at the deepest level; the callers above return false without touching it, so it names the
  // path that couldn't be deleted.
  firstFailure = path;
  return false;
}

void DeleteEarlierRemovals(const fs::path& modsFolder) {
  for (const platform::FolderEntry& entry : platform::ListFolder(modsFolder).entries) {
    if (entry.name.starts_with(kRemovingPrefix)) (void)platform::RemoveTree(entry.path);
  }
}

}  // namespace

ModPackRemoval RemoveModPack(const fs::path& launcherFolder, ModPacks& packs, size_t index) {
  if (index >= packs.packs.size()) return {.message = "no such pack"};
  const std::string name = packs.packs[index].folder;
  packs.modsFolder = ModsFolder(launcherFolder);
  if (!NamesOnlyItself(packs.modsFolder, name)) return {.message = "not a folder of the Mods folder: " + name};
  DeleteEarlierRemovals(packs.modsFolder);

  const fs::path folder = packs.modsFolder / ToPath(name);
  const fs::path doomed = packs.modsFolder / ToPath(kRemovingPrefix + name);
  if (const platform::Status moved = platform::Move(folder, doomed); !moved) {
    return {.message = fmt::format("cannot move {} ({})", ToUtf8(folder), moved.Code())};
  }
  // Before the files are deleted, because a failure here can still be undone by moving the folder
  // back.
  if (packs.packs[index].on && !SetModPackOn(launcherFolder, packs, index, false)) {
    (void)platform::Move(doomed, folder);
    return {.message = "enabled.txt not written"};
  }
  // After SetModPackOn, which needs the entry at this index.
  packs.packs.erase(packs.packs.begin() + index);

  fs::path left;
  if (DeleteTree(doomed, left)) return {ModPackRemoval::Code::Deleted};
  return {ModPackRemoval::Code::FileLeft, ToUtf8(left)};
}

}  // namespace launcher
