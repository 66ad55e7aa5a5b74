#pragma once

#include <filesystem>

#include "launcher/mods/mod_packs.h"

namespace launcher {

// Judges one folder of the Mods folder from its descriptor, its listings and its patches' headers; hashes nothing.
// The pack comes back off. The game data folder may be empty.
[[nodiscard]] ModPack ReadModPack(const std::filesystem::path& packFolder, const std::filesystem::path& gameDataFolder);

}  // namespace launcher
