#pragma once

#include <functional>
#include <set>

#include "base/task.h"
#include "launcher/profile_pages/game_achievements.h"
#include "launcher/profile_pages/play_session.h"
#include "launcher/profile_pages/profile_games.h"
#include "launcher/shell/desktop.h"
#include "launcher/shell/frame_facts.h"
#include "profile_store/installation.h"

// What the App keeps for the Achievements page and the profile pages.
namespace launcher {

struct AchievementsState {
  base::Task<AchievementsRead> task;
  bool requested = false;      // a reading has been asked for in this run
  bool reloadPending = false;  // and another while the task ran
  std::chrono::seconds hiddenRunLimit = kHiddenRunLimit;

  std::optional<AchievementList> list;          // a failed reading leaves the last one
  std::vector<d3d::OwnedTexture> iconTextures;  // by achievement, each made on first use
  base::Bytes titlePng;

  AchievementFilter filter = AchievementFilter::All;
  size_t selected = 0;
  std::set<uint32_t> revealed;  // ids of secrets
  SecretHint hint = SecretHint::None;
};

enum class Avatar { Fox, Owl, Robot, Cat, Skull, Photo };

// A profile as it is being typed and picked.
struct ProfileForm {
  std::string name;
  std::string motto;
  Avatar avatar = Avatar::Fox;
  int color = 0;
  std::optional<RgbaImage> photo;  // chosen, and not yet written
  d3d::OwnedTexture photoTexture;
  std::string error;
};

struct ProfilesState {
  std::function<Moment()> clock = Moment::Now;
  std::optional<PlaySession> playSession;

  base::Task<ProfileGamesRead> profileGamesTask;
  std::vector<ProfileGame> profileGames;
  std::map<std::string, uint32_t> profileGamerscores;
  ProfileStats profileStats;
  size_t selectedProfileGame = 0;
  AchievementFilter profileGameFilter = AchievementFilter::Unlocked;

  bool profileDialogShown = false;
  ProfileForm newProfile;  // of the first profile's dialog
  profile_store::InstallationData installationData;

  std::string editProfileId;  // empty while the edit page makes a new profile
  ProfileForm edit;
  bool deleteArmed = false;

  ChosenPathSlot photoPick;
  std::map<std::string, d3d::OwnedTexture> avatarTextures;  // by profile id; null for a photo that can't be read
  // Given up during a frame that may already have drawn them, and so kept until the next.
  std::vector<d3d::OwnedTexture> retiredTextures;

  [[nodiscard]] int64_t Now() const { return clock().unixTime; }
  // Null until this game's entry has been read.
  [[nodiscard]] const ProfileGame* ThisGame() const {
    return !profileGames.empty() && profileGames.front().isThisGame ? &profileGames.front() : nullptr;
  }
};

}  // namespace launcher
