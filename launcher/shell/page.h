#pragma once

namespace launcher {

enum class Page {
  Play = 0,
  Dlc = 1,
  Achievements = 2,
  ModsHighway = 3,
  ModsGameplay = 4,
  ModsStage = 5,
  ModsSound = 6,
  ModsTools = 7,
  ModsPacks = 8,
  Controls = 9,
  SettingsDisplay = 10,
  SettingsGraphics = 11,
  SettingsEffects = 12,
  SettingsAudio = 13,
  SettingsGame = 14,
  SettingsOnline = 15,
  SettingsUpdates = 16,
  Profiles = 17,
  Profile = 18,
  ProfileGame = 19,
  ProfileEdit = 20,
};

[[nodiscard]] constexpr bool IsModsPage(Page page) { return page >= Page::ModsHighway && page <= Page::ModsPacks; }
[[nodiscard]] constexpr bool IsSettingsPage(Page page) {
  return page >= Page::SettingsDisplay && page <= Page::SettingsUpdates;
}
[[nodiscard]] constexpr bool IsProfilePage(Page page) { return page >= Page::Profiles && page <= Page::ProfileEdit; }

// The categories of one tab form a group, named by its first page; every other page is a group by itself.
[[nodiscard]] constexpr Page PageGroup(Page page) {
  if (IsModsPage(page)) return Page::ModsHighway;
  return IsSettingsPage(page) ? Page::SettingsDisplay : page;
}

}  // namespace launcher
