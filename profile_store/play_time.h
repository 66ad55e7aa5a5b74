#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace profile_store {

// One profile's time in one game.
struct PlayTime {
  int64_t seconds = 0;
  int64_t first = 0;  // Unix seconds of the first start
  int64_t last = 0;   // and of the latest end
  int32_t sessions = 0;
  std::map<std::string, int64_t> days;  // seconds by DayKey, so in date order
};

// The local date of a time, "2024-12-31".
std::string DayKey(int64_t unixTime);

std::filesystem::path PlayTimeFile(const std::filesystem::path& profileFolder, uint32_t titleId);

// All zero for a missing or malformed file.
PlayTime LoadPlayTime(const std::filesystem::path& file);

// Adds the stretch from `start` to `end` (Unix seconds), split at local midnights. A session that is counted in several
// stretches is new only until the first of them has been added.
[[nodiscard]] bool AddPlayTime(const std::filesystem::path& profileFolder, uint32_t titleId, int64_t start, int64_t end,
                               bool newSession);

}  // namespace profile_store
