#include "profile_store/unlock_state.h"

#include <fmt/core.h>

#include <cstdlib>

#include "profile_store/store_files.h"
#include "profile_store/toml_file.h"

namespace profile_store {

std::filesystem::path ProfileUnlockFile(const PlayerProfile& profile, uint32_t titleId) {
  return profile.folder / kAchievementsFolder / (TitleIdText(titleId) + ".toml");
}

std::optional<UnlockState> ParseUnlockState(const std::filesystem::path& path) {
  const TomlFile file = ReadTomlFile(path);
  if (file.unreadable) return std::nullopt;
  UnlockState state;
  if (const toml::table* unlocked = file.table["unlocked"].as_table()) {
    for (const auto& [key, value] : *unlocked) {
      const auto id = static_cast<uint32_t>(std::strtoul(std::string(key.str()).c_str(), nullptr, 10));
      if (id != 0) state[id] = toml::node_view(value)["filetime"].value_or(int64_t{0});
    }
  }
  return state;
}

UnlockState LoadUnlockState(const std::filesystem::path& file) {
  return ParseUnlockState(file).value_or(UnlockState());
}

void MergeUnlockState(UnlockState& state, const UnlockState& other) {
  for (const auto& [id, time] : other) {
    int64_t& known = state[id];
    if (time != 0 && (known == 0 || time < known)) known = time;
  }
}

std::string FormatUnlockState(const UnlockState& state) {
  std::string text = "# Achievement unlock state - managed by ReXGlue runtime\n\n";
  for (const auto& [id, time] : state) text += fmt::format("[unlocked.{}]\nfiletime = {}\n\n", id, time);
  return text;
}

}  // namespace profile_store
