/*
 * Loads a store of player profiles from disk, and creates, saves and deletes them there. Each
 * profile is a folder named by its id with its own TOML file, while the store file in the root
 * names the current one and the schema. LoadStore builds the ProfileStore that the other functions
 * take. Creating and deleting change the profile's folder first, then the list in memory, and the
 * store file last, so a failure at the folder leaves the list as it was.
 */
#include "profile_store/profiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <random>
#include <utility>

#include "base/text.h"
#include "base/utf8.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/system.h"
#include "profile_store/store_files.h"
#include "profile_store/toml_file.h"

namespace profile_store {
namespace {

namespace fs = std::filesystem;

// Written to the store file. A higher number found there makes LoadStore mark the store read-only,
// so raising it keeps code built with a lower one from writing.
constexpr int64_t kSchema = 1;
constexpr std::string_view kStoreFile = "store.toml";
// Where a process makes a profile's folder whole before it moves into kProfilesFolder: "profiles.<process id>.part",
// so that each process clears only its own, and what an ended process left is known.
constexpr std::string_view kNewProfilesPrefix = "profiles.";
constexpr std::string_view kNewProfilesSuffix = ".part";
constexpr std::string_view kMigrationLockFile = "migration.lock";

std::vector<std::string> ReadShowcase(const TomlFile& file) {
  std::vector<std::string> showcase;
  if (const toml::array* pinned = file.table["showcase"].as_array()) {
    for (const toml::node& item : *pinned) {
      // Items that aren't strings are passed over without using up a place; those beyond
      // kShowcaseSize are dropped.
      if (item.is_string() && showcase.size() < kShowcaseSize) showcase.push_back(item.as_string()->get());
    }
  }
  return showcase;
}

std::vector<PlayerProfile> LoadProfiles(const fs::path& root) {
  std::vector<PlayerProfile> profiles;
  for (const platform::FolderEntry& entry : platform::ListFolder(root / kProfilesFolder).entries) {
    const TomlFile file = ReadTomlFile(entry.path / kProfileFile);
    // A folder without a usable profile file is no profile and is left alone.
    if (!file.ok) continue;
    profiles.push_back({.id = entry.name,
                        .name = file.String("name"),
                        .motto = file.String("motto"),
                        .avatar = file.String("avatar", kDefaultAvatar),
                        .color = static_cast<int32_t>(file.Integer("color")),
                        .created = file.Integer("created"),
                        .last_used = file.Integer("last_used"),
                        .showcase = ReadShowcase(file),
                        .folder = entry.path});
  }
  // Oldest first, which LoadStore relies on for its fallback. Profiles created in the same second
  // keep the order of the listing.
  std::ranges::stable_sort(profiles, {}, &PlayerProfile::created);
  return profiles;
}

std::string UnusedProfileId(const fs::path& profilesFolder) {
  std::random_device device;
  const uint64_t high = device();
  // Two draws fill the 64-bit seed, and the time still varies it where random_device repeats its
  // sequence.
  std::mt19937_64 random((high << 32 | device()) ^ static_cast<uint64_t>(platform::UnixTime()));
  for (;;) {
    // Padded to 16 digits, so 255 gives "00000000000000FF". An id whose folder exists is drawn
    // again.
    std::string id = fmt::format("{:016X}", random());
    if (!platform::Exists(profilesFolder / id)) return id;
  }
}

std::string ProfileText(const PlayerProfile& profile) {
  std::vector<std::string> showcase;
  for (const std::string& pinned : profile.showcase) {
    if (showcase.size() < kShowcaseSize) showcase.push_back(TomlQuote(pinned));
  }
  return fmt::format(
      "name = {}\n"
      "motto = {}\n"
      "avatar = {}\n"
      "color = {}\n"
      "created = {}\n"
      "last_used = {}\n"
      "showcase = [{}]\n",
      TomlQuote(profile.name), TomlQuote(profile.motto), TomlQuote(profile.avatar), profile.color, profile.created,
      profile.last_used, fmt::join(showcase, ", "));
}

fs::path NewProfilesFolder(const fs::path& root, uint32_t process) {
  return root / platform::ToPath(fmt::format("{}{}{}", kNewProfilesPrefix, process, kNewProfilesSuffix));
}

// The process whose folder of new profiles has this name.
std::optional<uint32_t> NewProfilesProcess(std::string_view name) {
  if (!name.starts_with(kNewProfilesPrefix) || !name.ends_with(kNewProfilesSuffix)) return std::nullopt;
  // "profiles.1234.part" has 18 characters, less 9 and 5 leaves the 4 of "1234". In
  // "profiles.part" prefix and suffix share the dot: the count wraps round, substr clamps it, and
  // the "part" that is left is refused below as no number.
  name = name.substr(kNewProfilesPrefix.size(), name.size() - kNewProfilesPrefix.size() - kNewProfilesSuffix.size());
  uint32_t process = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), process);
  // The number has to fill the whole name and fit 32 bits; "12x" stops before the end and is
  // refused.
  if (name.empty() || error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return process;
}

// Whether a new profile's folder whose move failed stays: one whose move took place though its flush failed is removed
// again, as it holds nothing of the player's yet, so that what is reported is what the next load finds. Should the
// removal fail, it stays and is made. The removal's own flush changes neither: a power cut may bring back the whole
// profile, never a part of it.
bool MovedProfileStays(const fs::path& staged, const fs::path& folder) {
  // Only a move that evidently took place goes on: if it can't be told whether the staged folder
  // is there, it counts as present, and the target counts as absent.
  if (platform::IsPresent(staged).ValueOr(true) || !platform::IsPresent(folder).ValueOr(false)) return false;
  if (!platform::RemoveTree(folder)) return true;
  std::ignore = platform::SyncFolder(folder.parent_path());
  return false;
}

// The profile's folder appears whole, with its file, or not at all.
bool MakeProfileFolder(const ProfileStore& store, const PlayerProfile& profile) {
  const fs::path staging = NewProfilesFolder(store.root, platform::CurrentProcessId());
  const fs::path staged = staging / profile.id;
  // The file is written in the staging folder first, so a profile never shows up under
  // kProfilesFolder without it. The parent is created here because the move needs it to exist.
  bool made = WriteFileAtomically(staged / kProfileFile, ProfileText(profile)) &&
              platform::CreateFolders(profile.folder.parent_path());
  if (made) {
    made = platform::Move(staged, profile.folder, {.writeThrough = true}) || MovedProfileStays(staged, profile.folder);
  }
  // Runs after success and failure alike, as the staging folder itself remains once the profile
  // has moved out of it.
  std::ignore = platform::RemoveTree(staging);
  return made;
}

}  // namespace

const PlayerProfile* ProfileStore::Find(std::string_view id) const {
  const auto found = std::ranges::find(profiles, id, &PlayerProfile::id);
  return found == profiles.end() ? nullptr : &*found;
}

PlayerProfile* ProfileStore::Find(std::string_view id) {
  // Without as_const this overload would call itself. Casting the const away is sound because the
  // store is not const here.
  return const_cast<PlayerProfile*>(std::as_const(*this).Find(id));
}

fs::path StoreRoot() {
  const std::string chosen = platform::GetEnvironment("QUORVANT_VESSIKS_DIR").value_or("");
  // A variable that is set but empty counts as unset. When the roaming folder isn't known either,
  // the root is empty, and LoadStore returns a store with nothing loaded.
  if (!chosen.empty()) return platform::ToPath(chosen);
  const fs::path roaming = platform::KnownFolderPath(platform::KnownFolder::RoamingData);
  return roaming.empty() ? roaming : roaming / "Quorvant Vessiks";
}

ProfileStore LoadStore() {
  ProfileStore store{.root = StoreRoot()};
  if (store.root.empty()) return store;

  const TomlFile file = ReadTomlFile(store.root / kStoreFile);
  store.exists = file.ok;
  // A file without a schema counts as the present one and stays writable.
  store.readOnly = file.Integer("schema", kSchema) > kSchema;
  store.current = file.String("current");
  store.writer = file.String("writer");
  store.profiles = LoadProfiles(store.root);
  // A current id that names no profile is replaced by the oldest one, in memory only until the
  // store file is next saved.
  if (!store.profiles.empty() && !store.FindCurrent()) store.current = store.profiles.front().id;
  return store;
}

void FinishStoppedProfileCreations(const ProfileStore& store) {
  if (!store.Writable()) return;
  for (const platform::FolderEntry& entry : platform::ListFolder(store.root).entries) {
    const std::optional<uint32_t> process = NewProfilesProcess(entry.name);
    // A running process may still be filling its folder. If an ended process's number is in use
    // again, its folder stays until a later call.
    if (process && !platform::ProcessRunning(*process)) std::ignore = platform::RemoveTree(entry.path);
  }
}

bool SaveStoreFile(const ProfileStore& store, std::string_view writerVersion) {
  const std::string text = fmt::format(
      "# The players' profiles of the recompilations' launchers (Portdeck's profile_store).\n"
      "schema = {}\n"
      "current = {}\n"
      "writer = {}\n",
      kSchema, TomlQuote(store.current), TomlQuote(writerVersion));
  return store.Writable() && WriteFileAtomically(store.root / kStoreFile, text);
}

bool SaveProfile(const ProfileStore& store, const PlayerProfile& profile) {
  // With an empty folder the path would be relative, and the file would land in the working
  // directory.
  return !store.readOnly && !profile.folder.empty() &&
         WriteFileAtomically(profile.folder / kProfileFile, ProfileText(profile));
}

PlayerProfile* CreateProfile(ProfileStore& store, std::string_view name, std::string_view avatar, int32_t color,
                             std::string_view writerVersion) {
  if (!store.Writable()) return nullptr;
  // Kept apart from the profile, which is moved into the list before the id is set as current.
  const std::string id = UnusedProfileId(store.root / kProfilesFolder);
  const int64_t now = platform::UnixTime();
  PlayerProfile profile{.id = id,
                        .name = std::string(base::Utf8Prefix(base::Trim(name), kLongestProfileName)),
                        .avatar = std::string(avatar),
                        .color = color,
                        .created = now,
                        .last_used = now,
                        .folder = store.root / kProfilesFolder / id};
  if (!MakeProfileFolder(store, profile)) return nullptr;

  // May reallocate the list, so pointers from Find or an earlier CreateProfile don't outlast this.
  store.profiles.push_back(std::move(profile));
  store.current = id;
  store.exists = true;
  // A null from here doesn't undo the creation: the profile is in the list and on disk, and only
  // the store file wasn't written.
  return SaveStoreFile(store, writerVersion) ? &store.profiles.back() : nullptr;
}

fs::path MigrationLockPath(const ProfileStore& store) { return store.root / kMigrationLockFile; }

bool DeleteProfile(ProfileStore& store, std::string_view id, std::string_view writerVersion) {
  const auto profile = std::ranges::find(store.profiles, id, &PlayerProfile::id);
  // The last profile can't be deleted, so the search for a new current one below never meets an
  // empty list.
  if (store.readOnly || store.profiles.size() < 2 || profile == store.profiles.end()) return false;
  // Not while a migration copies into it, or clears what a stopped one left there.
  // A lock that no one can take, on a system without them, keeps no migration out either.
  const platform::Result<platform::FileLock> migrations = platform::FileLock::Take(MigrationLockPath(store));
  if (!migrations && platform::FileLock::Refused(migrations.GetStatus())) return false;
  if (!platform::MoveToTrash(profile->folder)) return false;

  // Has to be read before the erase, which invalidates the iterator.
  const bool wasCurrent = profile->id == store.current;
  store.profiles.erase(profile);
  // The most recently used takes over: of 100, 300 and 200 the one with 300. On a tie the earlier
  // in the list wins.
  if (wasCurrent) store.current = std::ranges::max_element(store.profiles, {}, &PlayerProfile::last_used)->id;
  return SaveStoreFile(store, writerVersion);
}

}  // namespace profile_store
