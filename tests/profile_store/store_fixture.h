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

}  // namespace profile_store
