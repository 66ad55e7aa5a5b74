/*
 * Walks a folder for content packages and pairs them, where it can, with the extracted copies.
 * ScanPackages has FindPackages read the headers of the files it meets, then runs two passes of
 * one CopyMatcher: by file name, then, for packages still without a copy, by display name and
 * size. The passes share the record of copies already taken, so their order decides who gets a
 * disputed copy. The header's content size travels beside the package in FoundPackage for the
 * second pass and is dropped from the sorted result.
 */
#include "launcher/content/package_scan.h"

#include <algorithm>
#include <unordered_map>

#include "base/build_info.h"
#include "base/text.h"
#include "launcher/content/content_package.h"
#include "launcher/content/dlc_files.h"
#include "launcher/content/folder_walk.h"

namespace launcher {
namespace {

// A related title whose songs this game plays too; its players' own songs come as saved games.
constexpr uint32_t kRelatedTitleId = 0x5D4E0623;
constexpr std::string_view kSongsFolder = "songs";

// Bounds for a player who chooses a whole drive.
constexpr int kMaxFolderLevels = 6;
constexpr int kMaxEntries = 20'000;

struct FoundPackage {
  DlcLibraryPackage package;
  uint64_t contentSize = 0;
};

// Marketplace content passes for whatever title, so ReadPackage marks through forThisGame whether
// the game can use it. A saved game has to be of the related title and have a root folder spelled
// exactly "songs".
bool IsDownloadableContent(const PackageHeader& header) {
  if (header.contentType == PackageContent::Marketplace) return true;
  return header.contentType == PackageContent::SavedGame && header.titleId == kRelatedTitleId &&
         std::ranges::count(header.rootFolders, kSongsFolder) != 0;
}

std::optional<FoundPackage> ReadPackage(const platform::FolderEntry& entry, std::string relativePath) {
  if (!FitsOnListLine(relativePath)) return std::nullopt;
  const auto info = platform::Examine(entry.path);
  if (!info || info->type != platform::FileType::File || info->size < kPackageHeaderSize) return std::nullopt;
  std::optional<PackageHeader> header = ReadPackageHeader(entry.path);
  if (!header || !IsDownloadableContent(*header)) return std::nullopt;
  // A nameless package takes its file name, which then also serves for sorting and for
  // MatchByNameAndSize.
  if (header->displayName.empty()) header->displayName = entry.name;

  return FoundPackage{{.path = entry.path,
                       .relativePath = std::move(relativePath),
                       .displayName = std::move(header->displayName),
                       .titleId = header->titleId,
                       .titleName = std::move(header->titleName),
                       .fileSize = info->size,
                       .forThisGame = header->titleId == build::kTitleId || header->titleId == kRelatedTitleId},
                      header->contentSize};
}

std::vector<FoundPackage> FindPackages(const std::filesystem::path& folder) {
  std::vector<FoundPackage> found;
  int examined = 0;
  const auto visit = [&](const platform::FolderEntry& entry, std::string_view prefix) {
    if (auto package = ReadPackage(entry, std::string(prefix) + entry.name)) found.push_back(*std::move(package));
    // Entries that are no packages count too; the 20,000th returns false to end the walk.
    return ++examined < kMaxEntries;
  };
  WalkReadableFolders(folder, visit, kMaxFolderLevels);
  return found;
}

// Gives each extracted copy to at most one package.
class CopyMatcher {
 public:
  explicit CopyMatcher(const std::vector<CopyFolder>& copies) : copies_(copies), taken_(copies.size()) {}

  // The game names a copy's folder after the package's file.
  void MatchByFileName(std::vector<FoundPackage>& found) {
    Index byFolder = IndexBy(&CopyFolder::folder);
    for (auto& [package, contentSize] : found) {
      // A name without a copy gets an empty list here, so nothing is found. When files in
      // different sub-folders share a name, the first one takes the first free copy.
      const auto& named = byFolder[base::AsciiLower(platform::ToUtf8(package.path.filename()))];
      const auto copy = std::ranges::find_if(named, [&](std::size_t index) { return !taken_[index]; });
      if (copy != named.end()) Take(*copy, package, FolderSize(copies_[*copy].path));
    }
  }

  // For a package that was renamed since. A matched copy may get deleted, so the name must be unique on both sides and
  // the size must fit.
  void MatchByNameAndSize(std::vector<FoundPackage>& found) {
    constexpr uint64_t kLeastPercent = 95;
    Index byHeaderName = IndexBy(&CopyFolder::headerName);
    std::unordered_map<std::string, int> namesakes;
    // Packages that already have a copy count as well: a second one of the same name leaves it
    // unclear whose copy it is.
    for (const FoundPackage& each : found) ++namesakes[base::AsciiLower(each.package.displayName)];

    for (auto& [package, contentSize] : found) {
      const std::string name = base::AsciiLower(package.displayName);
      const auto& named = byHeaderName[name];
      // The size is tested before named[0] is read, which an empty list does not have.
      if (!package.copyName.empty() || namesakes[name] != 1 || named.size() != 1 || taken_[named[0]]) continue;
      const uint64_t bytes = FolderSize(copies_[named[0]].path);
      // Dividing first keeps the product from overflowing: for 1,000,050 bytes the least is 10,000
      // * 95 = 950,000. A copy larger than the package's content is refused.
      if (bytes >= contentSize / 100 * kLeastPercent && bytes <= contentSize) Take(named[0], package, bytes);
    }
  }

 private:
  using Index = std::unordered_map<std::string, std::vector<std::size_t>>;

  Index IndexBy(std::string CopyFolder::*name) const {
    Index index;
    for (std::size_t i = 0; i < copies_.size(); ++i) index[base::AsciiLower(copies_[i].*name)].push_back(i);
    return index;
  }

  void Take(std::size_t copy, DlcLibraryPackage& package, uint64_t bytes) {
    taken_[copy] = true;
    package.copyName = copies_[copy].folder;
    package.copyBytes = bytes;
  }

  // The caller's vector, which must outlive the matcher and keep its order, since taken_ and the
  // indexes go by position.
  const std::vector<CopyFolder>& copies_;
  std::vector<bool> taken_;
};

}  // namespace

std::vector<DlcLibraryPackage> ScanPackages(const std::filesystem::path& folder,
                                            const std::vector<CopyFolder>& copies) {
  std::vector<FoundPackage> found = FindPackages(folder);
  if (!copies.empty()) {
    CopyMatcher matcher(copies);
    matcher.MatchByFileName(found);
    matcher.MatchByNameAndSize(found);
  }

  std::vector<DlcLibraryPackage> packages;
  packages.reserve(found.size());
  for (FoundPackage& each : found) packages.push_back(std::move(each.package));
  // Packages of the same name stay in the order in which the walk found them.
  std::ranges::stable_sort(packages, {}, &DlcLibraryPackage::displayName);
  return packages;
}

}  // namespace launcher
