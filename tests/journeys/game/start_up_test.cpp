/*
 * Starts the game program in installations of its own and judges it by its exit code, its log, the
 * files it leaves and what its window shows. The start-up tests first alter the installation, by
 * changing or removing files, then run the program and look for the log lines that tell which way
 * it went. Lines that must be absent show how far a stopped start came. The window tests keep the
 * program running and steer it by keys, waiting for the log or the picture between steps.
 */
#include <gmock/gmock.h>
#include <stb_image.h>
#include <toml++/toml.h>

#include "platform/file_system.h"
#include "platform/path.h"
#include "tests/support/game/game_program.h"

namespace {

using platform::ToUtf8;
using test::GameInstallation;
using test::GameResult;
using test::Screenshot;
using testing::HasSubstr;
using testing::Not;

// The shortest run that still draws, for tests that look only at what happens before the first
// frame.
constexpr char kOneFrame[] = "--standin_frames=1";

TEST(GameStartUp, BootsRunsItsFramesAndExits) {
  const GameInstallation game;
  const GameResult result = game.Run({"--standin_frames=5"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char* line :
       {"(expected version)", "game:\\default.xex: title 5D4E0711", "[lumabridge] profile: Stagelark 2",
        "[quit_prompt] B on the title screen", "--lumabridge=true", "The title ends after 5 frames",
        "[sl2] Title exited. launch_path='' flags=0x0 launch_data=0 bytes"}) {
    EXPECT_THAT(result.log, HasSubstr(line));
  }
  EXPECT_THAT(result.log, HasSubstr("[startup] User data: " + ToUtf8(game / "userdata")));
  EXPECT_THAT(result.log, Not(HasSubstr("Could not load")));
  EXPECT_THAT(result.log, Not(HasSubstr("[error]")));
  // A plain run must leave nothing in the user data folder, and sl2.toml must hold the same text
  // as the default configuration in the source tree.
  EXPECT_TRUE(test::ReadTree(game / "userdata").empty());
  EXPECT_EQ(test::ReadFile(game / "sl2.toml"), test::ReadFile(test::SourceFolder() / "src/default_config.toml"));
}

TEST(GameStartUp, StopsWithoutGameFiles) {
  const GameInstallation game;
  auto running = game.Start({"--game_data_root=" + ToUtf8(game / "nothing")});
  running.PressKey("Return");
  const GameResult result = running.WaitForExit();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.log, HasSubstr("[error] [startup] Game files not found: " +
                                    ToUtf8(game / "nothing" / "default.xex") + " does not exist"));
  // No [gpu] line may appear: the missing files have to be noticed before the graphics write to
  // the log.
  EXPECT_THAT(result.log, Not(HasSubstr("[gpu]")));
}

TEST(GameStartUp, AsksAboutAnotherVersionAndStopsAtTheDefaultAnswer) {
  const GameInstallation game;
  // "123456789" is the customary check input of CRC-32, with the known checksum CBF43926, so the
  // log line below can be given exactly.
  test::WriteFile(game / "assets/default.xex", "123456789");
  auto running = game.Start({kOneFrame});
  running.PressKey("Return");
  const GameResult result = running.WaitForExit();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.log, HasSubstr("CRC32 CBF43926, expected "));
  // The program has to stop before it reports its options.
  EXPECT_THAT(result.log, Not(HasSubstr("[options]")));
}

TEST(GameStartUp, CommandLineWinsOverOptionsWhichWinOverTheConfiguration) {
  const GameInstallation game;
  // Each source gives a different number, so the result shows which one won. The width is 801
  // here, 802 in the options and 803 on the command line, which wins; the height is 601 here and
  // 602 in the options, so 602 wins; the language is only here and stays 3. The options file also
  // has Windows line ends, which must not disturb its values.
  test::WriteFile(game / "sl2.toml",
                  "window_width = 801\nwindow_height = 601\nuser_language = 3\nuser_data_root = 'x'\n");
  test::WriteFile(game / "sl2_options.toml",
                  "window_width = 802\r\nwindow_height = 602\r\nlauncher_language = 'de'\r\n");
  const GameResult result = game.Run({kOneFrame, "--window_width=803"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.log, HasSubstr("[options] monitor=0 scale=1x1 display=window window=803x602 video_mode=1280x720 "
                                    "letterbox=true gpu_backend=any anisotropic=5 lumabridge=false language=3 "
                                    "sl2_frame_rate=60 sl2_ultrawide=false"));
  // The 'x' that sl2.toml gives as user_data_root must not be used.
  EXPECT_THAT(result.log, HasSubstr("User data: " + ToUtf8(game / "userdata")));
}

TEST(GameStartUp, GoesOnWithAMalformedConfigurationAndWithoutThePlugin) {
  const GameInstallation game;
  // The doubled equals sign is a syntax error in TOML. The program must report the file and the
  // line, then go on to exit code 0.
  test::WriteFile(game / "sl2.toml", "window_width = = 801\n");
  ASSERT_TRUE(platform::Remove(game / "rexgpu-xenos.dll"));
  const GameResult result = game.Run({kOneFrame});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.log, HasSubstr("[error] [config] " + ToUtf8(game / "sl2.toml") + " is not used: line 1"));
  EXPECT_THAT(result.log, HasSubstr("[options] Could not load " + ToUtf8(game / "rexgpu-xenos.dll")));
}

TEST(GameStartUp, UsesTheCurrentProfileUnlessOneIsGiven) {
  const GameInstallation game;
  // The current entry of store.toml has to equal the name of a folder under profiles, from whose
  // profile.toml the name is read.
  test::WriteTree(game.ProfileStore(), {{"store.toml", "schema = 1\ncurrent = \"00000000000000A1\"\n"},
                                        {"profiles/00000000000000A1/profile.toml", "schema = 1\nname = \"Zoë\"\n"}});
  // A profile_root in the configuration must not displace the store's current profile; only the
  // one on the command line does, in the second run.
  test::WriteFile(game / "sl2.toml", "profile_root = 'from the file'\n");
  EXPECT_THAT(game.Run({kOneFrame}).log,
              HasSubstr("Profile \"Zoë\" in " + ToUtf8(game.ProfileStore() / "profiles" / "00000000000000A1")));
  EXPECT_THAT(game.Run({kOneFrame, "--profile_root=mine"}).log, HasSubstr("Profile \"\" in mine"));
}

TEST(GameStartUp, WritesTheAchievementListWithoutGameFiles) {
  const GameInstallation game;
  // With the assets gone, exit code 0 proves that writing the list needs no game files.
  ASSERT_TRUE(platform::RemoveTree(game / "assets"));
  const GameResult result = game.Run({"--achievements_cache_only=true"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.log, HasSubstr("[options] monitor="));

  test::Tree files = test::ReadTree(game / "userdata/achievements");
  // A missing file reads as empty text here, which parses to an empty table. The value_or defaults
  // then make the checks fail without an exception.
  const toml::table list = toml::parse(files["5D4E0711.info.toml"]);
  const auto second = list["achievements"][1];
  EXPECT_EQ(second["gamerscore"].value_or(0), 25);
  EXPECT_EQ(second["label"]["de"].value_or(std::string()), "Ruhige Hände");
  // The icon entry is the name of a file in the same folder, so it serves as the key into the tree
  // just read. stbi_info_from_memory reads only the image's header, enough to learn its width.
  const base::ByteSpan icon = base::AsBytes(files[second["icon"].value_or(std::string())]);
  int width = 0, height = 0;
  EXPECT_TRUE(stbi_info_from_memory(icon.data(), static_cast<int>(icon.size()), &width, &height, nullptr));
  EXPECT_EQ(width, 64);

  // A file stands where the user data folder should be, so the list cannot be written and the exit
  // code must tell.
  test::WriteFile(game / "a file", "");
  EXPECT_EQ(game.Run({"--achievements_cache_only=true", "--user_data_root=" + ToUtf8(game / "a file")}).exitCode, 1);
}

TEST(GameWindow, ClosingItEndsTheProgram) {
  const GameInstallation game;
  auto running = game.Start();
  ASSERT_TRUE(running.WaitForLog("The first frame is done"));
  EXPECT_EQ(running.CloseWindow().exitCode, 0);
}

TEST(GameWindow, BOnTheTitleScreenAsksWhetherToQuit) {
  // Counts pixels of exactly this colour. More than 10000 of them are taken as the prompt, so a
  // change of the prompt's colour has to be followed here.
  const auto showsPrompt = [](const Screenshot& picture) {
    return std::ranges::count(picture.pixels, 0x202438u) > 10000;
  };
  const GameInstallation game;
  auto running = game.Start();
  ASSERT_TRUE(running.WaitForLog("The first frame is done"));

  // F opens the prompt, F again closes it, and after a third F the D key ends the program. Each
  // key waits for the picture that the one before it brings; otherwise two presses could fall into
  // the same state.
  running.PressKey("F");
  running.WaitForPicture(showsPrompt).Save("game_quit_prompt");
  running.PressKey("F");
  running.WaitForPicture(std::not_fn(showsPrompt));
  running.PressKey("F");
  running.WaitForPicture(showsPrompt);
  running.PressKey("D");
  EXPECT_EQ(running.WaitForExit().exitCode, 0);
}

}  // namespace
