/*
 * Keeps the list of DLC current with three background tasks: reading the library folder, listing
 * the extracted copies and deleting copies. Poll takes their results, rebuilds the list and starts
 * requests that had to wait, so it has to be called repeatedly. The methods that change something
 * on disk request new readings, whose results show after a later Poll.
 */
#include "launcher/content/dlc.h"

#include <algorithm>

#include "launcher/content/dlc_files.h"
#include "launcher/content/size_texts.h"
#include "launcher/shell/task_wait.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

constexpr char kLibraryTask[] = "the DLC folder's reading";
constexpr char kFreeTask[] = "the DLC copies' removal";
constexpr char kCopiesTask[] = "the installed DLC's listing";

template <typename Result>
std::optional<Result> Take(const char* name, base::Task<Result>& task) {
  // A failure is logged and yields nothing, so Poll keeps the earlier library or copies.
  return task.Poll([name](const char* reason) { LogLine("%s failed: %s", name, reason); });
}

}  // namespace

void Dlc::Poll() {
  if (auto library = Take(kLibraryTask, libraryTask_)) {
    library_ = *std::move(library);
    RebuildList();
    LogLine("DLC folder: %s, %zu packages, %zu for this game", platform::ToUtf8(library_.folder).c_str(),
            library_.packages.size(), list_.packagesForThisGame);
  }
  if (auto copies = Take(kCopiesTask, copiesTask_)) {
    copies_ = *std::move(copies);
    RebuildList();
  }
  if (const auto freed = Take(kFreeTask, freeTask_)) {
    freed_ = freed;
    LogLine("DLC: %llu extracted copies deleted, %llu bytes", static_cast<unsigned long long>(freed->copies),
            static_cast<unsigned long long>(freed->bytes));
    // Both readings may predate the deletion. They start below or, while one is still running, its
    // flag stays set for a later Poll.
    listingWanted_ = scanWanted_ = true;
  }
  if (listingWanted_) RequestCopiesList();
  if (scanWanted_) RequestDlcScan();
}

// Leaves the results for Poll to take, and starts nothing that is still wanted.
void Dlc::WaitForTasks() const {
  WaitForTask(kLibraryTask, libraryTask_);
  WaitForTask(kFreeTask, freeTask_);
  WaitForTask(kCopiesTask, copiesTask_);
}

void Dlc::SetFolder(std::filesystem::path path) {
  using platform::FileType;
  const auto info = platform::Examine(path, platform::Links::DontFollow);
  // A file stands for the folder it is in; a link, or a path that can't be examined, is kept as
  // given.
  if (info && info->type != FileType::Folder && info->type != FileType::Link) path = path.parent_path();
  if (SetDlcLibraryFolder(installation_, path)) RequestDlcScan();
}

// Each index counts in the present copies_ or library_.packages, which Poll can replace. Switching
// packages 1 and 2 on, then 5 off, makes two runs.
void Dlc::SetOn(std::span<const DlcSwitch> switches) {
  bool copiesMoved = false;
  for (auto run = switches.begin(); run != switches.end();) {
    // Packages switched alike in a row are one rewrite of the list files.
    const auto end = std::find_if(run, switches.end(),
                                  [&](const DlcSwitch& next) { return next.copy != run->copy || next.on != run->on; });
    if (run->copy) {
      for (const DlcSwitch& each : std::span(run, end)) {
        InstalledDlc& copy = copies_[each.index];
        // The mark changes only after the switch has worked, so a failed one leaves the copy shown
        // as it was.
        if (copy.on != each.on && SetExtractedCopyOn(installation_, copy, each.on)) copy.on = each.on;
      }
      copiesMoved = true;
    } else {
      std::vector<std::size_t> indices;
      for (const DlcSwitch& each : std::span(run, end)) {
        if (library_.packages[each.index].on != each.on) indices.push_back(each.index);
      }
      if (!indices.empty()) (void)SetDlcPackagesOn(installation_, library_, indices, run->on);  // the switches show it
    }
    run = end;
  }
  if (copiesMoved) RequestCopiesList();
  RebuildList();
}

void Dlc::DeleteCopy(const std::string& folder) {
  (void)DeleteExtractedCopy(installation_, folder);  // what is left shows in the new listing
  RequestCopiesList();
  RequestDlcScan();
}

void Dlc::FreeCopies() {
  if (Freeing()) return;
  LogLine("DLC: deleting %zu extracted copies (%s), confirmed", list_.duplicateCopies,
          FormatContentSize(list_.duplicateBytes).c_str());
  // Drops the last removal's result, so freed_ stays empty until Poll takes the new one.
  freed_.reset();
  freeTask_.Start(FreeDlcCopies, installation_, library_);
}

void Dlc::RequestDlcScan() {
  // Sets or clears the flag: a request during a reading has to wait, since that reading may have
  // missed the latest change.
  scanWanted_ = libraryTask_.Running();
  if (!scanWanted_) libraryTask_.Start(ReadDlcLibrary, installation_);
}

void Dlc::RequestCopiesList() {
  listingWanted_ = copiesTask_.Running();
  if (!listingWanted_) copiesTask_.Start(ListInstalledDlc, installation_);
}

void Dlc::RebuildList() {
  list_ = BuildDlcList(library_, copies_);
  // Goes up even when the rebuilt list is the same as before.
  ++listVersion_;
}

}  // namespace launcher
