// The App's two background readings, this game's achievements and the profile's games, and their textures.

#include <utility>

#include "base/build_info.h"
#include "launcher/profile_pages/avatars.h"
#include "launcher/profile_pages/calendar.h"
#include "launcher/shell/app.h"

namespace launcher {
namespace {

// The pixels are moved out when the texture is made, which frees them and marks the work as done:
// later calls find them empty and return the slot. An achievement without a picture gives null, as
// does an index beyond the slots. Only the slots are checked, so there must not be more of them
// than achievements.
d3d::Texture IconOnFirstUse(std::span<Achievement> achievements, std::span<d3d::OwnedTexture> slots, size_t index) {
  if (index >= slots.size()) return nullptr;
  RgbaImage& icon = achievements[index].icon;
  if (!icon.pixels.empty()) slots[index] = MakeTexture(std::exchange(icon, {}));
  return slots[index].get();
}

}  // namespace

// While a reading runs, this only notes that another is wanted; PollAchievements starts it once
// the result is in. The first call that gets as far as starting is the one that may run the game
// for its title picture.
void App::LoadAchievements() {
  // Replacing the task would hold the window for as long as a hidden run of the game takes.
  achievements.reloadPending = achievements.task.Running();
  if (achievements.reloadPending) return;
  // A game that gives no picture must not be run for it again and again.
  const bool runForTitle = !std::exchange(achievements.requested, true);
  achievements.task.Start(LoadAchievementsTask, launcherFolder, language, runForTitle, achievements.hiddenRunLimit);
}

void App::PollAchievements() {
  std::optional<AchievementsRead> read = achievements.task.Poll();
  if (!read) return;
  // The result has already been moved into read, so starting the next reading does not disturb it,
  // and it is still used below.
  if (achievements.reloadPending) LoadAchievements();
  if (read->title) TakeTitleImage(std::move(*read->title));
  // Title and list arrive independently; a reading without a list leaves the old one in place.
  if (!read->list) return;

  achievements.list = std::move(read->list);
  // Fresh empty slots, one for each achievement, so that no icon of the old list appears under an
  // index of the new one.
  achievements.iconTextures = std::vector<d3d::OwnedTexture>(achievements.list->achievements.size());
  if (!profileStore.FindCurrent()) return;
  const bool published = PublishGameAchievements(profileStore, build::kTitleId, FindAchievementsInfo(launcherFolder));
  const ProfileGame* thisGame = profiles.ThisGame();
  // The games are read again only if this game's entry is missing or has no achievements yet, not
  // after every publishing.
  if (published && !(thisGame && thisGame->hasAchievements)) LoadProfileGames();
}

// The texture is made from the first picture only, while the PNG for the store is replaced each
// time.
void App::TakeTitleImage(TitleImage image) {
  if (!titleTexture) titleTexture = MakeTexture(image.picture);
  achievements.titlePng = std::move(image.png);
  // Without it the other launchers draw this game's emblem instead.
  if (profileStore.exists) (void)SaveGameIcon(profileStore, build::kTitleId, base::AsText(achievements.titlePng));
}

d3d::Texture App::AchievementIcon(size_t index) {
  if (!achievements.list) return nullptr;
  return IconOnFirstUse(achievements.list->achievements, achievements.iconTextures, index);
}

void App::LoadProfileGames() {
  if (profileStore.FindCurrent()) profiles.profileGamesTask.Start(ReadProfileGames, profileStore, language);
}

// Frees the textures set aside by ForgetAvatarTexture even when no reading has arrived.
void App::PollProfileGames() {
  profiles.retiredTextures.clear();
  std::optional<ProfileGamesRead> read = profiles.profileGamesTask.Poll();
  if (!read) return;

  profiles.profileGames = std::move(read->gameList);
  profiles.profileGamerscores = std::move(read->gamerscores);
  for (ProfileGame& game : profiles.profileGames) {
    game.iconTextures.resize(game.achievements.size());
    if (const auto icon = std::exchange(game.icon, std::nullopt)) game.iconTexture = MakeTexture(*icon);
  }
  // The selection is an index, and the new list may be shorter: 5 of 3 games becomes 0. With no
  // games it is 0 too, so it does not prove that there is an entry.
  if (profiles.selectedProfileGame >= profiles.profileGames.size()) profiles.selectedProfileGame = 0;
  profiles.profileStats = ComputeProfileStats(profiles.profileGames, profiles.Now());
}

d3d::Texture App::AchievementIconTexture(ProfileGame& game, size_t index) {
  return IconOnFirstUse(game.achievements, game.iconTextures, index);
}

d3d::Texture App::AvatarTexture(const profile_store::PlayerProfile& profile) {
  if (AvatarNamed(profile.avatar) != Avatar::Photo) return nullptr;
  // The entry is made before the photo is decoded and stays, null, if that fails. The file is
  // therefore not tried again until ForgetAvatarTexture drops the entry.
  const auto [cached, isNew] = profiles.avatarTextures.try_emplace(profile.id);
  if (isNew) {
    if (const auto photo = DecodeImageSquare(PhotoFile(profile), kPhotoSide)) cached->second = MakeTexture(*photo);
  }
  return cached->second.get();
}

void App::ForgetAvatarTexture(const std::string& profileId) {
  // Moved aside rather than destroyed, because what has already been drawn in this frame may still
  // refer to the texture.
  if (auto cached = profiles.avatarTextures.extract(profileId)) {
    profiles.retiredTextures.push_back(std::move(cached.mapped()));
  }
}

void App::ReleaseProfileTextures() {
  achievements.iconTextures.clear();
  // Each game owns its icon textures, so the whole list goes.
  profiles.profileGames.clear();
  profiles.avatarTextures.clear();
  profiles.retiredTextures.clear();
  profiles.newProfile.photoTexture.reset();
  profiles.edit.photoTexture.reset();
}

// Facts that have no data behind them, such as the last play of a game never played, keep the
// values they came with.
void App::AddProfileFacts(FrameFacts& facts) const {
  facts.secretHint = achievements.hint;
  facts.creatingFirstProfile = profileDialogMode == ProfileDialogMode::Create;
  facts.editingNewProfile = profiles.editProfileId.empty();
  if (const auto& list = achievements.list; list && !list->achievements.empty()) {
    facts.achievements = {.unlocked = list->unlocked_count, .total = static_cast<int>(list->achievements.size())};
  }
  if (const ProfileGame* game = profiles.ThisGame(); game && game->playTime.last > 0) {
    facts.lastPlay = {.date = FormatPlayDate(game->playTime.last, profiles.Now()),
                      .totalTime = FormatPlayTime(game->playTime.seconds)};
  }
}

}  // namespace launcher
