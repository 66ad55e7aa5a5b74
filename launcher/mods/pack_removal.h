#pragma once

#include <filesystem>
#include <string>

#include "launcher/mods/mod_packs.h"

namespace launcher {

struct ModPackRemoval {
  enum class Code {
    Deleted = 0,
    FileLeft = 1,    // the pack is out of the list, and the message is the path that stayed
    NotDeleted = 2,  // nothing has changed, and the message says why
  };

  Code code = Code::NotDeleted;
  std::string message;
};

// Takes a pack out of the list, of enabled.txt and off the disk. Its folder is renamed first, so a deletion that stops
// halfway leaves no half pack; the next removal clears what it left.
[[nodiscard]] ModPackRemoval RemoveModPack(const std::filesystem::path& launcherFolder, ModPacks& packs, size_t index);

}  // namespace launcher
