/*
 * Checks how the launcher starts a game, waits for it and hands over to a new version of itself,
 * with real processes. A small test child is installed under the name of the game or of the
 * launcher. It writes its command line to the file "started" in its folder and runs until a file
 * "exit" gives it an exit code. Where the launcher keeps the test's thread busy until the child
 * ends, a second thread writes that file. The child has to be installed before anything tries to
 * start it.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <future>
#include <thread>

#include "base/whole_file.h"
#include "launcher/shell/launcher.h"
#include "launcher/shell/product.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/system.h"
#include "tests/launcher/shell/programs.h"
#include "tests/support/launcher/launcher_driver.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class PlayTest : public testing::Test, public test::LauncherDriver {
 protected:
  void InstallGame() { test::Install(test::kTestChild, Folder() / kGameProgram); }
  // The child ends with this number. A failed write leaves only this helper, not the test that
  // called it.
  void EndChild(int exitCode) { ASSERT_TRUE(base::WriteWholeFile(Folder() / "exit", std::to_string(exitCode))); }
  bool ChildStarted() { return platform::Exists(Folder() / "started"); }
  bool WindowHidden() { return SDL_GetWindowFlags(app().window) & SDL_WINDOW_HIDDEN; }
};

TEST_F(PlayTest, HidesBehindTheGameAndComesBackWithItsExitCode) {
  InstallGame();
  Start({.commandLine = " --launcher_update_url= --window --game_data_root=\"My Games\"  -v"});
  bool wasHidden = false;
  // RunUntil below keeps this thread busy with the launcher's frames, so another one has to end
  // the game, and only once the log says that the window is hiding. The future waits for it when
  // it goes out of scope, so the captured variables outlive it.
  const auto player = std::async(std::launch::async, [&] {
    EXPECT_TRUE(test::WaitUntil([&] { return log.Has("the launcher hides"); }));
    EndChild(3);
  });
  app().request = Request::Play;
  ASSERT_TRUE(RunUntil([&] {
    // Looked at on each pass and kept, as the window is shown again by the time the loop ends.
    wasHidden |= WindowHidden();
    return log.Has("back: ");
  }));

  // The launcher's own switch is gone, and the quoted folder arrives as one argument despite its
  // blank.
  EXPECT_THAT(platform::SplitArguments(test::ReadFile(Folder() / "started")),
              ElementsAre("--window", "--game_data_root=My Games", "-v"));
  EXPECT_TRUE(platform::Exists(Folder() / kOptionsFileName));
  EXPECT_TRUE(wasHidden && !WindowHidden());
  EXPECT_TRUE(log.Has("the game exited (code 0x00000003)") && log.Has("swap chain made again (back from the game)"));
  Screenshot("shell-after-game");
  EXPECT_TRUE(Shows("The game closed with an error (code 3)."));

  Press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
  EXPECT_EQ(app().page, Page::Dlc);
  EXPECT_TRUE(log.Has("after it: a controller button"));
}

TEST_F(PlayTest, AGameWithoutAWindowLeavesTheOverlayUpAndOutlastsAnUpdate) {
  InstallGame();
  Start();
  app().profileStore = profile_store::LoadStore();
  profile_store::PlayerProfile* profile = app().profileStore.FindCurrent();
  ASSERT_TRUE(profile);
  // An old time, saved to disk, so that the store read back below shows whether starting the game
  // renewed it.
  profile->last_used = 1;
  ASSERT_TRUE(SaveProfile(app().profileStore, *profile));

  Press(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(RunUntil([&] { return ChildStarted(); }));
  EXPECT_GT(profile_store::LoadStore().FindCurrent()->last_used, 1);
  EXPECT_TRUE(WritePng(test::ScreenshotPath("shell-starting"), Pixels()));
  EXPECT_TRUE(Shows("Starting the game…"));
  EXPECT_THAT(app().BusyReasons(), HasSubstr("the game"));

  // Neither the update nor a request to quit may close the launcher while the game still runs.
  app().request = Request::CloseForUpdate;
  Send({.type = SDL_EVENT_QUIT});
  EXPECT_FALSE(Closing() || WindowHidden());

  EndChild(0);
  ASSERT_TRUE(RunUntil([&] { return !app().gameRunning; }));
  Frames();
  EXPECT_FALSE(Shows("Starting the game") || Shows("error"));
}

TEST_F(PlayTest, AMissingOrBrokenGameProgramIsReported) {
  Start();
  // Started from another page, to see that the failure leads back to Play.
  Open(Page::Controls);
  Press(SDL_GAMEPAD_BUTTON_START);
  EXPECT_THAT(desktop.errors, ElementsAre(std::string(kGameProgram) + " was not found next to Stagelark 2 Launcher."));
  EXPECT_TRUE(log.Has("Play: starting") && log.Has("the game did not start"));
  EXPECT_EQ(app().page, Page::Play);

  // The file now exists, so the search finds it, but an empty file can't be run. This error comes
  // from the system and adds to the first one.
  test::WriteFile(Folder() / kGameProgram, "");
  Press(SDL_GAMEPAD_BUTTON_START);
  EXPECT_THAT(desktop.errors, ElementsAre(testing::_, testing::StartsWith("CreateProcess: ")));
  EXPECT_FALSE(app().gameRunning);
}

TEST_F(PlayTest, AfterAnUpdateItWaitsForTheNewLauncherWithoutTheWatchdog) {
  // The child stands in for the new launcher, which closing for an update starts under this name.
  test::Install(test::kTestChild, Folder() / kLauncherProgram);
  Start({.commandLine = " --launcher_updated_from=0.0.1 --launcher_update_url=u --launcher_first_run -v"});
  app().request = Request::CloseForUpdate;
  Frames();
  ASSERT_TRUE(Closing());

  // Close doesn't return before the new launcher ends, so another thread has to end it.
  const auto player = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(11500ms);  // longer than closing may take
    EndChild(7);
  });
  EXPECT_EQ(Close(), 7);
  // The old version number and the first-run switch are not passed on, the other arguments are,
  // and the version now running is added at the end.
  EXPECT_EQ(test::ReadFile(Folder() / "started"), " --launcher_update_url=u -v --launcher_updated_from=0.1.0");
  EXPECT_TRUE(log.Has("closing for the new version"));
  EXPECT_THAT(log.LinesStarting("watchdog: still closing"), IsEmpty());
}

// An update stopped after the new launcher was in place and before the game: the player starts the new launcher.
TEST(InterruptedUpdate, TheNewLauncherPutsItsOldSelfBackAndHandsOverToIt) {
  const test::TempFolder folder;
  // Unqualified, kLauncherProgram is the product's file name; test::kLauncherProgram is the path
  // of the program that was built.
  const std::string launcherBackup = std::string(kLauncherProgram) + ".old-update";
  test::Install(test::kTestChild, folder / launcherBackup);
  test::WriteTree(folder.Path(), {{kGameProgram, "old"}, {std::string("update/files/") + kGameProgram, "new"}});
  // Two steps, each with a target and its backup. Only the launcher's backup exists, so its step
  // was done and has to be undone. The game's was not begun, and its old file has to stay.
  test::WriteFile(
      folder / "update/install-journal.txt",
      fmt::format("replace\t{0}\t{1}\nreplace\t{2}\t{2}.old-update\n", kLauncherProgram, launcherBackup, kGameProgram));

  platform::Process newLauncher = test::RunIn(folder.Path(), test::kLauncherProgram, " -v --launcher_update_url=u");
  const std::filesystem::path started = folder / "started";
  // The file exists a moment before its text does, so its existence alone is not enough.
  ASSERT_TRUE(test::WaitUntil([&] { return !test::ReadFile(started).empty(); }));
  EXPECT_EQ(test::ReadFile(started), " -v --launcher_update_url=u");
  // Whole, so that the child never reads the file while it is still empty.
  ASSERT_TRUE(base::WriteWholeFile(folder / "exit", "7"));
  // The exit code of the old launcher, passed on by the new one that started it.
  EXPECT_EQ(newLauncher.Wait(), 7u);

  EXPECT_EQ(test::ReadFile(folder / kLauncherProgram), test::ReadFile(test::kTestChild));
  EXPECT_EQ(test::ReadFile(folder / kGameProgram), "old");
  EXPECT_FALSE(platform::Exists(folder / launcherBackup));
  // Windows can't replace the running program by a rename, so there it moved aside, for a later start to delete.
  if (platform::kWindows) {
    const std::string aside = launcherBackup + "2";
    EXPECT_EQ(test::ReadFile(folder / aside), test::ReadFile(test::kLauncherProgram));
    EXPECT_EQ(test::ReadFile(folder / "update-leftovers.txt"), aside + "\n");
  } else {
    EXPECT_FALSE(platform::Exists(folder / "update-leftovers.txt"));
  }
  EXPECT_FALSE(platform::Exists(folder / "update/install-journal.txt"));
  EXPECT_THAT(test::ReadFile(folder / "logs/launcher_001.log"), HasSubstr("an interrupted update was undone\n"));
}

TEST_F(PlayTest, KillingTheLauncherKillsTheGame) {
  InstallGame();
  // Not tied to us, or it would be our own job that takes the game down.
  const std::filesystem::path program = Folder() / test::kTestChild.filename();
  test::Install(test::kTestChild, program);
  // Here the child plays the launcher and starts the game itself.
  auto parent = platform::Process::Start({.program = program, .commandLine = " launcher"});
  ASSERT_TRUE(parent);
  const bool started = test::WaitUntil([&] { return ChildStarted(); });
  parent->Terminate();
  parent->Wait();
  // Checked only now, so that a failed start can't leave the parent running.
  ASSERT_TRUE(started);

  // A running game keeps adding to "alive". If the file hasn't grown within a second, the game has
  // ended.
  const auto silent = [&] {
    const std::size_t before = test::ReadFile(Folder() / "alive").size();
    std::this_thread::sleep_for(1s);
    return test::ReadFile(Folder() / "alive").size() == before;
  };
  EXPECT_TRUE(test::WaitUntil(silent, 20s));
  // Ends the game too if it outlived its parent, so that a failed test leaves no process behind.
  EndChild(0);
}

TEST_F(PlayTest, FullscreenKeysAreRememberedUnlessTheSessionForcesIt) {
  Start();
  Press(SDL_SCANCODE_RETURN, SDL_KMOD_LALT);
  EXPECT_THAT(test::ReadFile(Folder() / kOptionsFileName), HasSubstr("launcher_ui_fullscreen = true"));
  // Return alone would press Play, so with Alt it must only switch the window.
  EXPECT_FALSE(log.Has("Play: starting"));

  // In such a session fullscreen isn't the player's choice. F11 still switches it off for now, but
  // the saved setting stays on.
  const test::ScopedEnvironment handheld("SteamDeck", "1");
  Press(SDL_SCANCODE_F11);
  EXPECT_THAT(log.LinesStarting("fullscreen"), ElementsAre("fullscreen on", "fullscreen off"));
  EXPECT_TRUE(app().settings.launcher_ui_fullscreen);

  Send({.window = {.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED, .windowID = SDL_GetWindowID(app().window)}});
  EXPECT_TRUE(Closing() && log.Has("closing: the window was closed"));
}

}  // namespace
}  // namespace launcher
