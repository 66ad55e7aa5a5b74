#include "profile_store/unlock_state.h"

#include <fmt/core.h>

#include <cctype>
#include <charconv>
#include <string_view>

#include "profile_store/store_files.h"
#include "profile_store/toml_file.h"

namespace profile_store {
namespace {

// As the C library reads a 32-bit unsigned number: after any blanks and a sign, the leading digits, negated in 32 bits
// after a '-'. A key whose digits give no 32-bit number is malformed, and gives 0 as one without digits does.
uint32_t AchievementId(std::string_view key) {
  while (!key.empty() && std::isspace(static_cast<unsigned char>(key.front()))) key.remove_prefix(1);
  const bool negative = key.starts_with('-');
  if (negative || key.starts_with('+')) key.remove_prefix(1);
  uint32_t id = 0;
  if (std::from_chars(key.data(), key.data() + key.size(), id).ec != std::errc()) return 0;
  return negative ? 0u - id : id;
}

}  // namespace

std::filesystem::path ProfileUnlockFile(const PlayerProfile& profile, uint32_t titleId) {
  return profile.folder / kAchievementsFolder / (TitleIdText(titleId) + ".toml");
}

std::optional<UnlockState> ParseUnlockState(const std::filesystem::path& path) {
  const TomlFile file = ReadTomlFile(path);
  if (file.unreadable) return std::nullopt;
  UnlockState state;
  if (const toml::table* unlocked = file.table["unlocked"].as_table()) {
    for (const auto& [key, value] : *unlocked) {
      const uint32_t id = AchievementId(key.str());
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
