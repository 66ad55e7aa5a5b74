/*
 * Collects a game's achievements and its title picture from the disk. If they are wanting,
 * LoadAchievementsTask runs the game hidden to write its list, waits for it and reads once more.
 * That wait blocks the calling thread, for up to the given limit and a few seconds more.
 */
#include "launcher/profile_pages/game_achievements.h"

#include "base/build_info.h"
#include "base/whole_file.h"
#include "launcher/content/content_package.h"
#include "launcher/content/game_folders.h"
#include "launcher/shell/log.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/system.h"
#include "profile_store/installation.h"
#include "profile_store/store_files.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using profile_store::kAchievementsFolder;

// How long a stopped game gets to end, so that the wait after Terminate is bounded too.
constexpr std::chrono::seconds kTimeToGo{5};

bool HoldsList(const fs::path& folder) { return platform::Exists(AchievementsInfoFile(folder, build::kTitleId)); }

// The thumbnail in the game's data comes first, then title.png beside the achievements. Empty
// bytes mean that neither was found.
base::Bytes ReadTitlePng(const fs::path& folder) {
  if (const fs::path gameData = DefaultGameDataRoot(folder); !gameData.empty()) {
    base::Bytes thumbnail = ReadPackageThumbnail(platform::FindIgnoringCase(gameData, "nxeart"));
    if (!thumbnail.empty()) return thumbnail;
  }
  const fs::path icons = FindAchievementsInfo(folder) / profile_store::TitleIdText(build::kTitleId);
  return base::ReadWholeFile(icons / "title.png").ValueOr({});
}

}  // namespace

// The game's own folder wins over the one in Documents. If neither holds a list the first is
// returned all the same, so a result is no proof that a list exists.
fs::path FindAchievementsInfo(const fs::path& folder) {
  fs::path installed = folder / "userdata" / kAchievementsFolder;
  if (HoldsList(installed)) return installed;
  const fs::path documents = platform::KnownFolderPath(platform::KnownFolder::Documents);
  const fs::path inDocuments = documents / "sl2" / kAchievementsFolder;
  // The test for an empty path comes first: without a Documents folder, the joined path would be
  // relative to the working folder.
  return !documents.empty() && HoldsList(inDocuments) ? inDocuments : installed;
}

std::optional<AchievementList> ReadGameAchievements(const fs::path& folder, Language language) {
  const fs::path listFolder = FindAchievementsInfo(folder);
  const profile_store::ProfileLocation profile = profile_store::CurrentProfileFolder(ContentRoot(folder));
  // Unlocks belong to the current profile; without one they are looked for beside the list.
  const fs::path unlockFolder = profile.ok ? profile.folder / kAchievementsFolder : listFolder;
  const fs::path unlockFile = unlockFolder / (profile_store::TitleIdText(build::kTitleId) + ".toml");
  return ReadAchievementsInfo(listFolder, build::kTitleId, unlockFile, language);
}

std::optional<TitleImage> ReadTitleImage(const fs::path& folder) {
  base::Bytes png = ReadTitlePng(folder);
  std::optional<RgbaImage> picture = DecodeImage(png);
  if (!picture) return std::nullopt;
  // The encoded bytes are kept along with the decoded pixels.
  return TitleImage{std::move(png), std::move(*picture)};
}

// Returns false only if the game could not be started. A run that timed out or failed still gives
// true, as it may have written something worth reading.
bool WriteAchievementsCache(const fs::path& folder, std::chrono::seconds limit) {
  auto game = platform::Process::Start({.program = folder / build::kGameProgram,
                                        .commandLine = " --achievements_cache_only=true",
                                        .workingFolder = folder,
                                        .lifetime = platform::Lifetime::Tied,
                                        .hidden = true});
  if (!game) {
    LogLine("achievements: the game could not be started to write their list (%d)", game.GetStatus().Code());
    return false;
  }

  LogLine("achievements: the game writes their list (process %u)", game->Id());
  const std::optional<uint32_t> exitCode = game->Wait(limit);
  if (!exitCode) {
    LogLine("achievements: the game did not finish in %d s: stopped", static_cast<int>(limit.count()));
    game->Terminate();
    // Terminating doesn't wait for the process to end, and the caller reads the files right after
    // this.
    game->Wait(kTimeToGo);
  } else if (*exitCode != 0) {
    LogLine("achievements: the game exited (code 0x%08X)", *exitCode);
  } else {
    LogLine("achievements: the list written");
  }
  return true;
}

AchievementsRead LoadAchievementsTask(const fs::path& folder, Language language, bool runForTitle,
                                      std::chrono::seconds limit) {
  const auto readBoth = [&] {
    return AchievementsRead{ReadGameAchievements(folder, language), ReadTitleImage(folder)};
  };
  AchievementsRead read = readBoth();
  // A missing list is always reason enough for a run, a missing picture only if the caller asked
  // for that.
  const bool wantsRun = !read.list || (!read.title && runForTitle);
  // There is one run at most: the second reading is returned even if it is incomplete. If the game
  // can't start, the first one stands, with whichever part it found.
  if (wantsRun && WriteAchievementsCache(folder, limit)) return readBoth();
  return read;
}

}  // namespace launcher
