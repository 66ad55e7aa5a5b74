#pragma once

#include <filesystem>
#include <string>

#include "launcher/mods/mod_toml.h"

namespace launcher {

enum class ModPackAddResult {
  Added = 0,
  Replaced = 1,
  AskReplace = 2,  // a pack of that id is installed; nothing has changed
  OtherMod = 3,    // the folder named after the id holds something else
  NotAMod = 4,
  NotAZip = 5,
  Failed = 6,
};

struct ModPackAdd {
  ModPackAddResult result = ModPackAddResult::Failed;
  std::string id;
  std::string name;
  std::string version;
  Translations names;
  std::string installedVersion;  // with AskReplace
  std::string message;           // with Failed
};

// Adds the pack in a zip archive, a folder, or a mod.toml's folder, under its id. The pack is put together in a work
// folder and then renamed, so the Mods folder shows the old pack or the new one, never a part. Throws nothing.
[[nodiscard]] ModPackAdd ModPackAddTask(const std::filesystem::path& launcherFolder,
                                        const std::filesystem::path& source, bool replace);

}  // namespace launcher
