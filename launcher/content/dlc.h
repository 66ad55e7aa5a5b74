#pragma once

#include <span>

#include "base/task.h"
#include "launcher/content/dlc_list_model.h"

namespace launcher {

// One switch of a package or of an extracted copy, as the DLC page asks for it.
struct DlcSwitch {
  bool copy = false;      // else a package of the library
  std::size_t index = 0;  // into Copies() or into the library's packages
  bool on = false;
};

// The player's downloadable content as last read, the tasks that read it, and the changes that the DLC page makes.
// It belongs to the UI thread. A request that meets a running task is carried out when that task's result is taken.
class Dlc {
 public:
  explicit Dlc(std::filesystem::path installation) : installation_(std::move(installation)) {}

  // Every frame. The first call starts the first scan and listing.
  void Poll();
  void WaitForTasks() const;

  // A file stands for the folder that it lies in.
  void SetFolder(std::filesystem::path path);
  // In order; one that finds its package or copy already so does nothing. Then makes the list anew. Not for packages
  // while Scanning().
  void SetOn(std::span<const DlcSwitch> switches);
  void DeleteCopy(const std::string& folder);
  // Deletes the copies of packages that also lie in the DLC folder.
  void FreeCopies();

  [[nodiscard]] bool Scanning() const { return libraryTask_.Running(); }
  [[nodiscard]] bool Reading() const { return Scanning() || copiesTask_.Running(); }
  [[nodiscard]] bool Freeing() const { return freeTask_.Running(); }

  [[nodiscard]] const DlcLibrary& Library() const { return library_; }
  [[nodiscard]] const std::vector<InstalledDlc>& Copies() const { return copies_; }
  [[nodiscard]] const DlcListModel& List() const { return list_; }
  // Changes whenever the list does.
  [[nodiscard]] unsigned ListVersion() const { return listVersion_; }
  // What the last FreeCopies achieved.
  [[nodiscard]] const std::optional<FreedDlc>& Freed() const { return freed_; }

 private:
  void RequestDlcScan();
  void RequestCopiesList();
  void RebuildList();

  std::filesystem::path installation_;
  DlcLibrary library_;
  std::vector<InstalledDlc> copies_;
  std::optional<FreedDlc> freed_;
  DlcListModel list_;
  unsigned listVersion_ = 0;

  base::Task<DlcLibrary> libraryTask_;
  base::Task<std::vector<InstalledDlc>> copiesTask_;
  base::Task<FreedDlc> freeTask_;
  bool scanWanted_ = true;
  bool listingWanted_ = true;
};

}  // namespace launcher
