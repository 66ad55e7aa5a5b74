#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The players' profiles, shared by every launcher of the family. Each file is replaced whole and the last writer wins;
// only the jobs that copy into profiles or delete one take a lock of the store (MigrationLockPath), one at a time.
namespace profile_store {

inline constexpr size_t kLongestProfileName = 15;  // characters
inline constexpr size_t kShowcaseSize = 3;
inline constexpr std::string_view kDefaultAvatar = "fox";

struct PlayerProfile {
  std::string id;  // the name of its folder
  std::string name;
  std::string motto;
  std::string avatar{kDefaultAvatar};  // a built-in picture, or "photo" for avatar.png in the folder
  int32_t color = 0;                   // an index into the launcher's ring colours
  int64_t created = 0;                 // Unix seconds
  int64_t last_used = 0;
  std::vector<std::string> showcase;  // pinned achievements
  std::filesystem::path folder;
};

// A snapshot of the store; nothing reloads it.
struct ProfileStore {
  std::filesystem::path root;  // empty turns the store off
  bool exists = false;         // store.toml was read, or a profile has been created
  bool readOnly = false;       // a newer launcher wrote it
  std::string current;
  std::string writer;
  std::vector<PlayerProfile> profiles;  // oldest first

  const PlayerProfile* Find(std::string_view id) const;
  PlayerProfile* Find(std::string_view id);
  const PlayerProfile* FindCurrent() const { return Find(current); }
  PlayerProfile* FindCurrent() { return Find(current); }

  bool Writable() const { return !readOnly && !root.empty(); }
};

std::filesystem::path StoreRoot();
// Only reads: what a stopped job left counts for nothing, and the job's own program clears it at its start.
ProfileStore LoadStore();

// Removes the folders in which processes that have ended were making profiles. Call it where no job of this program
// can be running yet: the launcher does once at its start. A folder of a process that runs stays, this one's included.
void FinishStoppedProfileCreations(const ProfileStore& store);

[[nodiscard]] bool SaveStoreFile(const ProfileStore& store, std::string_view writerVersion);
[[nodiscard]] bool SaveProfile(const ProfileStore& store, const PlayerProfile& profile);

// Adds a profile and makes it current. Null on failure; otherwise valid until `store.profiles` next changes.
[[nodiscard]] PlayerProfile* CreateProfile(ProfileStore& store, std::string_view name, std::string_view avatar,
                                           int32_t color, std::string_view writerVersion);

// The lock held by whoever copies an installation's data into a profile, clears what a stopped copy left in the store,
// or deletes a profile, so that none of them takes another's work under way for a stopped one or deletes a profile
// under it.
std::filesystem::path MigrationLockPath(const ProfileStore& store);

// Moves the profile's folder to the Recycle Bin. The last profile is never deleted, nor one while a migration runs.
[[nodiscard]] bool DeleteProfile(ProfileStore& store, std::string_view id, std::string_view writerVersion);

}  // namespace profile_store
