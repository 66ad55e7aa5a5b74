/*
 * Turns the library and the extracted copies into the groups that the page draws. Rows are first
 * collected by title ID, with the copies under a key of their own, then each group gets its title
 * and counts, and at last the groups are sorted. Rows refer to their package or copy by index, so
 * a model fits just the library and copies that it was built from.
 */
#include "launcher/content/dlc_list_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/build_info.h"

namespace launcher {
namespace {

// The groups are sorted by this value, so the order of the enumerators is the order on the page.
enum class Rank { ThisGame, Copies, PlaysHere, Foreign };

Rank RankOf(const DlcListGroup& group) {
  if (group.key == build::kTitleId) return Rank::ThisGame;
  if (group.HoldsCopies()) return Rank::Copies;
  // A group of another title plays here as soon as one of its packages is for this game.
  return group.anyForThisGame ? Rank::PlaysHere : Rank::Foreign;
}

// Packages of one title don't always agree on its name.
std::string CommonestTitle(const DlcListGroup& group, const DlcLibrary& library) {
  std::map<std::string_view, int> counts;
  for (const DlcListRow& row : group.rows) {
    if (const std::string& name = library.packages[row.index].titleName; !name.empty()) ++counts[name];
  }
  if (counts.empty()) return fmt::format("{:08X}", group.key);
  // Names with equal counts go to the one that sorts first, since the map is in order and
  // max_element keeps the first of equals: with "B" twice and "A" twice, "A" is taken.
  return std::string(std::ranges::max_element(counts, {}, [](const auto& count) { return count.second; })->first);
}

std::map<uint64_t, std::vector<DlcListRow>> RowsByGroup(const DlcLibrary& library,
                                                        const std::vector<InstalledDlc>& copies) {
  std::map<uint64_t, std::vector<DlcListRow>> rows;
  // These are views of names that the library's packages own, so the library must stay unchanged
  // while rows are built.
  std::set<std::string_view> duplicates;
  for (std::size_t i = 0; i < library.packages.size(); ++i) {
    const DlcLibraryPackage& package = library.packages[i];
    if (package.copyName.empty()) {
      rows[package.titleId].push_back({i, package.displayName, package.fileSize, package.on, package.forThisGame});
    } else {
      duplicates.insert(package.copyName);
    }
  }
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const InstalledDlc& copy = copies[i];
    // The group comes into being with its first copy, so without copies there is none. forThisGame
    // keeps its default of true, and copies don't count as foreign.
    rows[DlcListGroup::kCopiesKey].push_back({.index = i,
                                              .name = copy.name,
                                              .size = copy.bytes,
                                              .on = copy.on,
                                              .alsoInFolder = duplicates.contains(copy.folder)});
  }
  return rows;
}

}  // namespace

DlcListModel BuildDlcList(const DlcLibrary& library, const std::vector<InstalledDlc>& copies) {
  DlcListModel model{.packagesForThisGame = library.CountForThisGame(),
                     .duplicateCopies = library.CountCopies(),
                     .duplicateBytes = library.TotalCopyBytes()};
  // Both inputs come sorted by name, and so the rows are.
  for (auto& [key, rows] : RowsByGroup(library, copies)) {
    // The rows must be in the group before the calls below, which read them from there.
    DlcListGroup& group = model.groups.emplace_back(DlcListGroup{.key = key, .rows = std::move(rows)});
    if (!group.HoldsCopies()) group.title = CommonestTitle(group, library);
    group.rowsOn = static_cast<std::size_t>(std::ranges::count_if(group.rows, &DlcListRow::on));
    group.anyForThisGame = std::ranges::any_of(group.rows, &DlcListRow::forThisGame);
    model.rows += group.rows.size();
  }
  // Groups of equal rank and title keep the order of their keys, which the map gave them.
  std::ranges::stable_sort(model.groups, {}, [](const DlcListGroup& group) {
    return std::pair(RankOf(group), std::string_view(group.title));
  });
  return model;
}

}  // namespace launcher
