#pragma once

#include "launcher/content/dlc_library.h"
#include "launcher/content/extracted_copies.h"

// What the DLC page lists: the packages grouped by their title, and the extracted copies as a group of their own.
namespace launcher {

struct DlcListRow {
  std::size_t index = 0;  // into the library's packages, or into the copies
  std::string name;
  uint64_t size = 0;
  bool on = false;
  bool forThisGame = true;
  bool alsoInFolder = false;  // a copy of a package of the library
};

struct DlcListGroup {
  static constexpr uint64_t kCopiesKey = uint64_t{1} << 32;  // no title's ID

  uint64_t key = 0;
  std::string title;  // empty for the copies
  std::vector<DlcListRow> rows;
  std::size_t rowsOn = 0;
  bool anyForThisGame = false;

  [[nodiscard]] bool HoldsCopies() const { return key == kCopiesKey; }
  [[nodiscard]] bool AllOn() const { return rowsOn == rows.size(); }
};

struct DlcListModel {
  std::vector<DlcListGroup> groups;
  std::size_t rows = 0;

  // The library's counts, which the page would otherwise take in every frame.
  std::size_t packagesForThisGame = 0;
  std::size_t duplicateCopies = 0;
  uint64_t duplicateBytes = 0;
};

// A package that has an extracted copy is listed as that copy alone.
[[nodiscard]] DlcListModel BuildDlcList(const DlcLibrary& library, const std::vector<InstalledDlc>& copies);

}  // namespace launcher
