/*
 * Lists, switches and deletes extracted copies. A copy is on or off by which of two folders holds
 * it, and the turned-on list records the same choice, so a change has to reach both. Switching
 * moves the folder first, then records it, and moves it back if recording fails. Deleting clears
 * both places before it touches the header and the list.
 */
#include "launcher/content/extracted_copies.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "base/safe_names.h"
#include "launcher/content/content_package.h"
#include "launcher/content/dlc_files.h"
#include "launcher/content/folder_walk.h"
#include "launcher/shell/log.h"
#include "platform/file.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using platform::Status;

// The page and the task that deletes copies both change the turned-on list.
std::mutex turnedOnListChange;

fs::path CopiesFolder(const fs::path& installation, bool on) {
  return on ? DlcContentFolder(installation) : DisabledDlcFolder(installation);
}

// The name fills 256 bytes from offset 8, so a header shorter than 264 bytes gives an empty name,
// as does one that can't be opened.
std::string ReadHeaderName(const fs::path& header) {
  constexpr uint64_t kNameOffset = 8;
  std::array<uint8_t, 256> name;
  auto file = platform::File::Open(header, platform::File::Mode::Read);
  return file && file->ReadExactly(kNameOffset, name) ? DecodeBigEndianName(name) : std::string();
}

bool RecordTurnedOn(const fs::path& installation, const std::string& folder, bool on) {
  // Held from the read to the write, or two threads could each write a list that lacks the other's
  // change.
  const std::lock_guard lock(turnedOnListChange);
  auto copies = ReadTurnedOnList(installation);
  if (!copies) return false;
  // False when the list already says so; then nothing is written and the call succeeds.
  const bool changed = on ? copies->insert(folder).second : copies->erase(folder) != 0;
  return !changed || WriteTurnedOnList(installation, *copies);
}

bool MoveCopy(const fs::path& installation, const std::string& folder, bool on) {
  const fs::path name = platform::ToPath(folder);
  (void)platform::CreateFolders(CopiesFolder(installation, on));
  const Status status = platform::Move(CopiesFolder(installation, !on) / name, CopiesFolder(installation, on) / name);
  if (!status) LogLine("DLC: could not turn %s %s: %s", folder.c_str(), on ? "on" : "off", status.Message().c_str());
  return static_cast<bool>(status);
}

enum class Removal { NothingThere, Removed, Failed };  // the later outweighs the earlier

Removal RemoveCopyFolder(const fs::path& path) {
  const auto info = platform::Examine(path);
  // Anything but a folder is left alone and counts as nothing there. If the path can't be
  // examined, the copy may still exist, so that counts as a failure.
  if (info ? info->type != platform::FileType::Folder : info.GetStatus().NotFound()) return Removal::NothingThere;
  const Status status = info ? platform::RemoveTree(path) : info.GetStatus();
  if (status) return Removal::Removed;
  LogLine("DLC: could not delete %s: %s", platform::ToUtf8(path).c_str(), status.Message().c_str());
  return Removal::Failed;
}

}  // namespace

std::vector<CopyFolder> FindExtractedCopies(const fs::path& installation) {
  std::vector<CopyFolder> copies;
  for (const bool on : {true, false}) {
    for (const platform::FolderEntry& entry : platform::ListFolder(CopiesFolder(installation, on)).entries) {
      if (!platform::IsFolder(entry.path)) continue;
      copies.push_back({entry.path, entry.name, ReadHeaderName(CopyHeaderPath(installation, entry.name)), on});
    }
  }
  return copies;
}

std::vector<InstalledDlc> ListInstalledDlc(const fs::path& installation) {
  std::vector<InstalledDlc> listing;
  for (const CopyFolder& copy : FindExtractedCopies(installation)) {
    listing.push_back(
        {copy.folder, copy.headerName.empty() ? copy.folder : copy.headerName, FolderSize(copy.path), copy.on});
  }
  // Being stable, the sort keeps copies of equal name with those that are on first.
  std::ranges::stable_sort(listing, {}, &InstalledDlc::name);
  return listing;
}

bool SetExtractedCopyOn(const fs::path& installation, const InstalledDlc& copy, bool on) {
  if (!base::WindowsAcceptsName(copy.folder) || !MoveCopy(installation, copy.folder, on)) return false;
  if (RecordTurnedOn(installation, copy.folder, on)) return true;
  // Puts the folder back where the unchanged list expects it.
  MoveCopy(installation, copy.folder, !on);
  return false;
}

bool DeleteExtractedCopy(const fs::path& installation, const std::string& folder) {
  // An unreadable list stops the deletion early, since the copy couldn't be taken off it
  // afterwards.
  if (!base::WindowsAcceptsName(folder) || !ReadTurnedOnList(installation)) return false;
  const fs::path name = platform::ToPath(folder);
  // Both places are tried, and the worse result counts: Removed and Failed give Failed, which
  // leaves header and list untouched.
  const Removal removal = std::max({RemoveCopyFolder(DlcContentFolder(installation) / name),
                                    RemoveCopyFolder(DisabledDlcFolder(installation) / name)});
  if (removal == Removal::Failed) return false;

  // Neither matters to the game once the copy is gone.
  (void)platform::Remove(CopyHeaderPath(installation, folder));
  RecordTurnedOn(installation, folder, false);
  return removal == Removal::Removed;
}

}  // namespace launcher
