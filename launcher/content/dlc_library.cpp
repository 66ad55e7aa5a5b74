/*
 * Joins the scan of the DLC folder with the choices kept in the library file, and derives
 * content_packages.txt from the two. Reading sets the packages' states from the choices before the
 * list is written. Switching goes the other way: it changes the packages in memory, then the
 * library file, then the list, and undoes the earlier steps when a later one fails.
 */
#include "launcher/content/dlc_library.h"

#include <algorithm>
#include <utility>

#include "launcher/content/dlc_files.h"
#include "launcher/content/extracted_copies.h"
#include "launcher/content/package_scan.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

bool HasCopy(const DlcLibraryPackage& package) { return !package.copyName.empty(); }

// A package for this game is on unless the off list names it, and a foreign one is off unless the
// on list does. An entry in the other list has no effect.
bool ChosenState(const DlcLibraryFile& choices, const DlcLibraryPackage& package) {
  return package.forThisGame ? !choices.offList.contains(package.relativePath)
                             : choices.onList.contains(package.relativePath);
}

// Only a state that differs from the package's default is kept.
void RecordChoice(DlcLibraryFile& choices, const DlcLibraryPackage& package) {
  // Both entries go first, so that a package is in one list at most. A foreign package that is
  // turned on enters the on list; turned off again, it is in neither.
  choices.onList.erase(package.relativePath);
  choices.offList.erase(package.relativePath);
  if (package.on != package.forThisGame) (package.on ? choices.onList : choices.offList).insert(package.relativePath);
}

}  // namespace

std::size_t DlcLibrary::CountForThisGame() const {
  return static_cast<std::size_t>(std::ranges::count_if(packages, &DlcLibraryPackage::forThisGame));
}

std::size_t DlcLibrary::CountCopies() const {
  return static_cast<std::size_t>(std::ranges::count_if(packages, HasCopy));
}

uint64_t DlcLibrary::TotalCopyBytes() const {
  uint64_t bytes = 0;
  for (const DlcLibraryPackage& package : packages) bytes += package.copyBytes;
  return bytes;
}

DlcLibrary ReadDlcLibrary(const fs::path& installation) {
  const std::optional<DlcLibraryFile> choices = ReadDlcLibraryFile(installation);
  if (!choices) return {};

  DlcLibrary library{.folder = choices->folder};
  if (!library.folder.empty()) {
    library.folderAvailable = platform::IsFolder(library.folder);
    if (!library.folderAvailable) return library;
    library.packages = ScanPackages(library.folder, FindExtractedCopies(installation));
    // This has to come before WriteContentPackages, which picks the packages by their state.
    for (DlcLibraryPackage& package : library.packages) package.on = ChosenState(*choices, package);
  }
  (void)WriteContentPackages(installation, library);  // the packages are worth showing all the same
  return library;
}

bool WriteContentPackages(const fs::path& installation, const DlcLibrary& library) {
  std::string text;
  // Without a folder the text stays empty, which deletes the list. With a folder but nothing to
  // read from it, the comment line is still written.
  if (!library.folder.empty()) {
    text.append("# Written by the launcher's DLC page: the packages of ")
        .append(platform::ToUtf8(library.folder))
        .append(" turned on for this game, read where they are.")
        .append(kListLineEnd);
    for (const DlcLibraryPackage& package : library.packages) {
      if (package.on && !HasCopy(package)) text.append(platform::ToUtf8(package.path)).append(kListLineEnd);
    }
  }
  return WriteDlcList(ContentPackagesPath(installation), text);
}

bool SetDlcPackagesOn(const fs::path& installation, DlcLibrary& library, std::span<const std::size_t> indices,
                      bool on) {
  // Checked before anything changes, so one bad index refuses the whole request.
  if (std::ranges::any_of(indices, [&](std::size_t index) { return index >= library.packages.size(); })) return false;
  const std::optional<DlcLibraryFile> earlierChoices = ReadDlcLibraryFile(installation);
  if (!earlierChoices) return false;

  DlcLibraryFile choices = *earlierChoices;
  std::vector<std::size_t> switched;
  for (const std::size_t index : indices) {
    DlcLibraryPackage& package = library.packages[index];
    // An index that comes twice finds the package already switched the second time and isn't noted
    // again. So the list holds just the packages that this call changed, once each.
    if (std::exchange(package.on, on) != on) switched.push_back(index);
    RecordChoice(choices, package);
  }
  if (WriteDlcLibraryFile(installation, choices)) {
    // If this second write fails, the library file gets its earlier choices back, so that the two
    // files don't disagree.
    if (WriteContentPackages(installation, library)) return true;
    (void)WriteDlcLibraryFile(installation, *earlierChoices);
  }
  // The noted packages had the opposite state before, so flipping them restores it. Packages that
  // already were as asked are left alone.
  for (const std::size_t index : switched) library.packages[index].on = !on;
  return false;
}

FreedDlc FreeDlcCopies(const fs::path& installation, const DlcLibrary& library) {
  FreedDlc freed;
  for (const DlcLibraryPackage& package : library.packages) {
    // A copy that could not be deleted is not counted. The library isn't changed here, so its
    // packages go on naming their copies until it is read again.
    if (!HasCopy(package) || !DeleteExtractedCopy(installation, package.copyName)) continue;
    ++freed.copies;
    freed.bytes += package.copyBytes;
  }
  return freed;
}

}  // namespace launcher
