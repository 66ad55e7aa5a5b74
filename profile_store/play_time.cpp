/*
 * Keeps one TOML file per profile and game with the time played, in total and by local day.
 * AddPlayTime reads that file, adds a stretch to the totals and to the days it touches, and writes
 * the whole text anew. Parse and Format therefore have to agree on the keys: what Parse passes
 * over is gone after the next write.
 */
#include "profile_store/play_time.h"

#include <fmt/core.h>

#include "platform/clock.h"
#include "profile_store/store_files.h"
#include "profile_store/toml_file.h"

namespace profile_store {
namespace {

PlayTime Parse(const TomlFile& file) {
  PlayTime time{.seconds = file.Integer("seconds"),
                .first = file.Integer("first"),
                .last = file.Integer("last"),
                .sessions = static_cast<int32_t>(file.Integer("sessions"))};
  if (const toml::table* days = file.table["days"].as_table()) {
    for (const auto& [day, value] : *days) {
      if (const std::optional<int64_t> seconds = value.value<int64_t>()) time.days[std::string(day.str())] = *seconds;
    }
  }
  return time;
}

std::string Format(const PlayTime& time) {
  std::string text = fmt::format(
      "# The time played in this game with this profile, counted by its launcher.\n"
      "seconds = {}\n"
      "first = {}\n"
      "last = {}\n"
      "sessions = {}\n"
      "\n"
      "[days]\n",
      time.seconds, time.first, time.last, time.sessions);
  for (const auto& [day, seconds] : time.days) text += fmt::format("{} = {}\n", TomlQuote(day), seconds);
  return text;
}

int64_t NextLocalMidnight(int64_t unixTime) {
  std::tm midnight = platform::LocalTime(unixTime);
  // After December 31 this is day 32, which FromLocalTime has to carry into the next month.
  ++midnight.tm_mday;
  midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
  return platform::FromLocalTime(midnight);
}

void AddToDays(PlayTime& time, int64_t start, int64_t end) {
  while (start < end) {
    const int64_t midnight = NextLocalMidnight(start);
    // From 100 seconds before midnight to 50 after it, the first day gets 100 and the second 50. A
    // midnight that isn't later than the start is ignored and the rest goes to one day, so the
    // loop can't stall.
    const int64_t pieceEnd = midnight > start && midnight < end ? midnight : end;
    time.days[DayKey(start)] += pieceEnd - start;
    start = pieceEnd;
  }
}

}  // namespace

std::string DayKey(int64_t unixTime) { return platform::FormatLocalTime(unixTime, "%Y-%m-%d"); }

std::filesystem::path PlayTimeFile(const std::filesystem::path& profileFolder, uint32_t titleId) {
  return profileFolder / "games" / (TitleIdText(titleId) + ".toml");
}

PlayTime LoadPlayTime(const std::filesystem::path& file) { return Parse(ReadTomlFile(file)); }

bool AddPlayTime(const std::filesystem::path& profileFolder, uint32_t titleId, int64_t start, int64_t end,
                 bool newSession) {
  if (start >= end || profileFolder.empty()) return false;
  const std::filesystem::path path = PlayTimeFile(profileFolder, titleId);
  const TomlFile file = ReadTomlFile(path);
  // Stops before the write, so that stored totals aren't replaced by a count begun from nothing.
  if (file.unreadable) return false;

  PlayTime time = Parse(file);
  AddToDays(time, start, end);
  time.seconds += end - start;
  if (time.first == 0) time.first = start;
  // A stretch added late doesn't move the latest end backwards.
  time.last = std::max(time.last, end);
  if (newSession) ++time.sessions;
  return WriteFileAtomically(path, Format(time));
}

}  // namespace profile_store
