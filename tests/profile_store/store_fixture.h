#pragma once

#include <gmock/gmock.h>

#include "platform/path.h"
#include "profile_store/profiles.h"
#include "tests/support/files.h"

namespace profile_store {

inline constexpr uint32_t kTitle = 0x5D4E0711;

// An empty store in "store" of a temporary folder, which also takes the trash.
struct TempStore {
  test::TempFolder folder;
  std::filesystem::path root = folder / "store";
  test::ScopedEnvironment rootVariable{"QUORVANT_VESSIKS_DIR", platform::ToUtf8(root)};
  test::ScopedEnvironment dataVariable{"XDG_DATA_HOME", platform::ToUtf8(folder.Path())};
};

class Store : public ::testing::Test, protected TempStore {};

// Folders of the player's own, in a profile's folder, named as a migration could name its work under way: a career set
// aside beside the live saves and without them, settings set aside beside the live ones and without them. No
// migration and no start touches them.
inline const test::Tree kPlayersOwnFolders = {
    {"B13EBABEBABEBABE/5D4E0711.old/slot", "the player's first career"},
    {"B13EBABEBABEBABE/5D4E0711.part/slot", "the player's, half done"},
    {"B13EBABEBABEBABE/4D5307E6.old/slot", "the player's, put by"},
    {"B13EBABEBABEBABE/4D5307E6.part/slot", "the player's, put by too"},
    {"B13EBABEBABEBABE/4D5307E6.part2/slot", "the player's second, put by"},
    {"B13EBABEBABEBABE/4D5307E6.old2/slot", "the player's second career"},
    {"5D4E0711/profile.old/options", "the player's old options"},
    {"4D5307E6/profile.part/options", "the player's options, put by"},
    {"4D5307E6/profile.old2/options", "the player's options, put by again"},
};
// A backup that an earlier migration made, with folders of the same shapes in it, and its name in the store's backups.
inline constexpr char kEarlierBackup[] = "20240101-000000 A";
inline const test::Tree kEarlierBackupFiles = {
    {"B13EBABEBABEBABE/5D4E0711/slot", "an earlier backup's"},
    {"B13EBABEBABEBABE/5D4E0711.old/slot", "an earlier backup's, aside"},
    {"B13EBABEBABEBABE/4D5307E6.part/slot", "an earlier backup's, half"},
    {"5D4E0711/profile.part/options", "an earlier backup's"},
};

// The tree with the other's files added.
inline test::Tree With(test::Tree tree, const test::Tree& more) {
  tree.insert(more.begin(), more.end());
  return tree;
}

}  // namespace profile_store
