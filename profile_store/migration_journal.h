#pragma once

#include <fmt/core.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "profile_store/toml_file.h"

// The journal of a migration into a profile (what it names, its work names, and its file's text), and the names and
// steps that a migration and its recovery share.
namespace profile_store {

// In the store's root while a migration is under way, of whichever installation: a stopped migration's installation
// may never start again, and the store's side is settled by the next launcher of the store that starts.
inline constexpr std::string_view kJournalFile = "migration.journal";
inline constexpr std::string_view kCopySuffix = ".part";
inline constexpr std::string_view kAsideSuffix = ".old";
inline constexpr std::string_view kMergeSuffix = ".merge";
inline constexpr std::string_view kNextCopySuffix = ".next";  // a copy made again, until it is whole
inline constexpr std::string_view kLastCopySuffix = ".last";  // the copy that one replaces, while it goes

// What the migration writes beside the installation's data, and where in the store and the profile.
inline constexpr std::string_view kRecordFile = "profile_migration.toml";
inline constexpr std::string_view kNoteFile = "SAVES MOVED.txt";
inline constexpr std::string_view kSettingsFolder = "profile";  // of a title
inline constexpr std::string_view kBackupsFolder = "backups";

std::filesystem::path ProfileFolder(const std::filesystem::path& root, std::string_view id);

// Whether the store has no profile of that ID, rather than one whose file can't be read just now: a folder without a
// whole profile.toml is none.
bool NoSuchProfile(const std::filesystem::path& folder);

// Whether the names that the folder holds are on the disk: a file system that has no flush of a folder counts as
// flushed. Otherwise `error` says why, unless it tells an earlier failure already.
[[nodiscard]] bool SyncNames(const std::filesystem::path& folder, std::string& error);

// Whether the names that each ancestor of `path` holds, from its parent up to `top`, are on the disk, so that a folder
// made for a copy is found after a power cut. It ends at the first that can't be flushed, and `error` says why, unless
// it tells an earlier failure already.
[[nodiscard]] bool SyncAncestors(const std::filesystem::path& path, const std::filesystem::path& top,
                                 std::string& error);

// The first of the names that `candidate` gives for 1, 2, 3, … that nothing has, a link included.
platform::Result<std::filesystem::path> FreeName(const std::function<std::filesystem::path(int number)>& candidate);

// A backup folder of the store's, named by the time and the profile, that nothing has: a retry within the same second
// would otherwise write into the backup of the one before.
platform::Result<std::filesystem::path> NewBackupName(const std::filesystem::path& root, std::string_view profile);

// A folder or a file of the profile that the migration fills, one level below the profile's folder.
struct Place {
  std::filesystem::path in;    // the folder of the profile that holds it
  std::filesystem::path name;  // its own name there
  bool aside = false;  // it held a folder, which waits aside from the moment the copy is to take its name until it goes
  bool empty = false;  // that folder held no file, so it has no backup; otherwise its files are in the backup
  bool file = false;   // a file, which its copy replaces in one move
};

// What a migration does, named before any of it is made. Until it is committed, each of its work names holds only work
// under way, and clearing them leaves the profile as it was. Once it is committed, it is written again before anything
// of the profile moves, and before the first thing moves into a backup of the finish's own; from the first of those on,
// it is only ever finished. How far each place has got is read from what the places hold, never from a name that is
// missing: a place is finished once it holds what the installation holds for it, or, where the installation's folder
// for it went, once it holds its whole copy or keeps what it holds.
// Every work name carries the migration's own random token, so that nothing but this migration has made what is there.
struct Journal {
  std::string profile;
  std::filesystem::path installation;  // its user data
  std::string work;                    // the token of its work names
  std::filesystem::path
      backup;  // in the store's backups, the folder that keeps what is replaced; empty when nothing is
  std::string note;
  int32_t files = 0;
  bool committed = false;
  bool moving = false;  // something of the profile may have moved, so the work is no longer cleared
  // In the store's backups, the folder into which the finish moves, whole, whatever stands in a place's way or waits
  // aside and is in no backup; empty until the first such move.
  std::filesystem::path rescue;
  std::vector<Place> places;

  std::filesystem::path WorkName(const std::filesystem::path& name, std::string_view suffix) const {
    return platform::WithSuffix(name, fmt::format(".{}{}", work, suffix));
  }
  std::filesystem::path Copy(const Place& place) const {
    return WorkName(place.name, kCopySuffix);
  }  // what the place will hold
  std::filesystem::path Aside(const Place& place) const { return WorkName(place.name, kAsideSuffix); }  // what it held
  // A file's copy, merged again with what the place holds.
  std::filesystem::path Merge(const Place& place) const { return WorkName(place.name, kMergeSuffix); }
  // A folder's copy made again at a later start, and the one it replaces.
  std::filesystem::path NextCopy(const Place& place) const { return WorkName(place.name, kNextCopySuffix); }
  std::filesystem::path LastCopy(const Place& place) const { return WorkName(place.name, kLastCopySuffix); }
  std::filesystem::path BackupCopy() const { return WorkName(backup, kCopySuffix); }  // the backup, until it is whole
};

// A new random token for a migration's work names.
std::string NewWorkToken();

// A name that a journal or a record gives, when it can name only an entry of a folder that both systems take as it
// stands: no separator, no NUL or other control character, nothing that Windows reads otherwise.
std::optional<std::filesystem::path> PlainName(std::string_view text);

std::string JournalText(const Journal& journal);

// Nothing for a journal whose work names carry no token of the migration's (an earlier build's among them), that names
// anything but entries of the profile's folders and of the backups, or an installation by other than its full path, or
// that says something moved before its commit. An earlier build counted the places that held their copies: below
// none, before its commit, or more than it has, it is not ours either.
std::optional<Journal> ParseJournal(const TomlFile& file);

}  // namespace profile_store
