#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/mods/mod_toml.h"

// The Mods folder: a folder for each pack, and enabled.txt, from which the game learns which of them are on.
namespace launcher {

inline constexpr char kEnabledListName[] = "enabled.txt";

enum class ModPackState {
  Ready = 0,
  NeedsPreparing = 1,
  GameFileDiffers = 2,  // detail: the first patch whose base is not the game's file
  OtherGame = 3,        // detail: its title_id
  Unusable = 4,         // see the problem
  Unreadable = 5,       // for now; it stays on or off as it was
};

enum class ModPackProblem {
  None = 0,
  NoModToml = 1,
  NewerFormat = 2,  // detail: the format
  NoFiles = 3,
  NotAPatch = 4,  // detail: the patch
  TooLarge = 5,   // detail: the patch
  FolderName = 6,
};

struct ModPack {
  std::string folder;  // its identity
  std::string id;
  std::string name;
  std::string version;
  std::string author;
  std::string description;
  Translations names;
  Translations descriptions;
  ModPackState state = ModPackState::Unusable;
  ModPackProblem problem = ModPackProblem::None;
  std::string detail;
  std::vector<std::string> files;  // all that it replaces, patched ones too: in lower case, sorted
  uint64_t bytesToWrite = 0;       // of the results still to be made
  bool on = false;
};

// One reading of the folder.
struct ModPacks {
  std::filesystem::path modsFolder;
  std::vector<ModPack> packs;            // in load order
  std::vector<std::string> switchedOff;  // the folders of packs that were on and can no longer be
  // The folder or enabled.txt could not be read whole, so packs may be on that this reading knows nothing of.
  bool incomplete = false;
};

[[nodiscard]] std::filesystem::path ModsFolder(const std::filesystem::path& launcherFolder);

// Also takes packs that are gone or can't be on out of enabled.txt.
[[nodiscard]] ModPacks ReadModPacks(const std::filesystem::path& launcherFolder);

// Refuses an incomplete reading.
[[nodiscard]] bool WriteEnabledList(const ModPacks& packs);

// Only a ready pack can be switched on. On a failure nothing has changed.
[[nodiscard]] bool SetModPackOn(const std::filesystem::path& launcherFolder, ModPacks& packs, size_t index, bool on);

[[nodiscard]] size_t CountPacksOn(const ModPacks& packs);
[[nodiscard]] std::optional<size_t> FindModPack(const ModPacks& packs, std::string_view folder);

// For each pack that is on, the index of another that is on and replaces one of the same files.
[[nodiscard]] std::vector<std::optional<size_t>> FindPackOverlaps(const ModPacks& packs);

// Load order: by folder name, first ignoring letter case. A later pack's file wins.
[[nodiscard]] bool ModPackLess(const ModPack& a, const ModPack& b);
void SortModPacks(std::vector<ModPack>& packs);

}  // namespace launcher
