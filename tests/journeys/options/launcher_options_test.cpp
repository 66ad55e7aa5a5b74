// The options file is all that the two programs share: the game must take whatever the launcher can write.

#include <gmock/gmock.h>
#include <rex/cvar.h>

#include "launcher/settings/categories.h"
#include "tests/launcher/settings/installation.h"
#include "tests/support/game/game_program.h"

namespace launcher {
namespace {

using testing::HasSubstr;
using testing::Not;

// The numbers of rounds in the two tests. They have to be at least the number of choices in the
// longest row concerned, or its last choices are never tried. The second is smaller, as each of
// its rounds runs the game.
constexpr int kLongestRow = 41;
constexpr int kLongestRowOfWords = 6;

// Lumabridge stays on, as most of its rows go with it.
void ChooseInEveryRow(LauncherSettings& settings, int index) {
  for (const Page tab : {Page::ModsHighway, Page::SettingsDisplay}) {
    for (const SettingsCategory& category : OfferedCategories(tab)) {
      // The rows are asked for anew at every step, because a choice can change which rows there
      // are and what they offer.
      for (std::size_t i = 0; i < category.Rows(settings).size(); ++i) {
        const OptionRow row = category.Rows(settings)[i];
        // Shorter rows start over: with 4 choices, index 5 picks choice 1.
        if (row.Changeable() && row.key != "renderer") row.on_choose(index % static_cast<int>(row.choices.size()));
      }
    }
  }
}

TEST(LauncherOptions, EveryValueArrivesInAFlagOfTheGame) {
  const Installation pc{.machine = PcWith({3840, 2160})};
  LauncherSettings settings = pc.Load();
  for (int index = 0; index < kLongestRow; ++index) {
    ChooseInEveryRow(settings, index);
    ASSERT_TRUE(settings.Write());
    // Loads the file into the flags of this test's own process, so that no game has to be started
    // for each round.
    ASSERT_TRUE(rex::cvar::LoadConfig(settings.options_path));

    OptionMap written;
    ReadOptionsFile(settings.options_path, written);
    for (const auto& [key, value] : written) {
      // Keys without one of these two prefixes are not compared.
      if (!key.starts_with("sl2_") && !key.starts_with("lumabridge")) continue;
      const std::string flag = rex::cvar::GetFlagByName(key);
      // Numbers are compared by value, so the flag may spell the same number differently; a flag
      // that is no number at all fails. Everything else must agree letter for letter.
      if (const auto number = WholeNumber(value)) {
        EXPECT_EQ(WholeNumber(flag), number) << key;
      } else {
        EXPECT_EQ(flag, value) << key;
      }
    }
  }
}

TEST(LauncherOptions, TheGameRunsWithEveryWordAndKnowsThemAll) {
  const test::GameInstallation game;
  LauncherSettings settings = Installation().Load();
  // Redirects the launcher's settings into the game's folder, so that Write() leaves the file
  // where the game reads it.
  settings.options_path = game / "sl2_options.toml";
  for (int index = 0; index < kLongestRowOfWords; ++index) {
    ChooseInEveryRow(settings, index);
    ASSERT_TRUE(settings.Write());
    const test::GameResult result = game.Run({"--standin_frames=1"});
    EXPECT_EQ(result.exitCode, 0) << result.log;
    // The frame rate is the one chosen in this round, which shows that the game took the file just
    // written.
    EXPECT_THAT(result.log, HasSubstr("sl2_frame_rate=" + std::to_string(settings.sl2_frame_rate)));
    EXPECT_THAT(result.log, Not(HasSubstr("[config]")));
    EXPECT_THAT(result.log, Not(HasSubstr("\" unknown")));
  }
}

}  // namespace
}  // namespace launcher
