// A new player's journey with the real programs, from outside: the launcher is started as a process and driven by keys
// sent to its window, and everything is judged by what the windows show and by the files the programs write.

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "base/build_info.h"
#include "base/bytes.h"
#include "platform/desktop/sha256.h"
#include "platform/path.h"
#include "tests/journeys/player/installed_programs.h"
#include "tests/support/game/game_program.h"
#include "tests/support/http/http_server.h"
#include "tests/support/wait.h"
#include "tests/support/zip_writer.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr char kGameTitle[] = "Stagelark 2";
// The game opens in a small window of its own, which the software renderer fills quickly. The launcher hands its
// arguments on to the game.
constexpr char kGameWindow[] = " --fullscreen=false --window_width=640 --window_height=360";
constexpr char kProfileName[] = "journey";

class PlayerJourney : public testing::Test {
 protected:
  void StartTheLauncher(const std::string& arguments = kGameWindow) {
    launcher_.emplace(installation_, arguments);
    ASSERT_TRUE(Log().WaitFor("page: Play"));
  }

  // The launcher opens fullscreen; F11 gives it a window, as the player's choice that it keeps.
  void MakeTheLauncherAWindow() {
    Window().Press("F11");
    ASSERT_TRUE(Log().WaitFor("fullscreen off"));
    ExpectOption("launcher_ui_fullscreen", "false");
  }

  // With an empty store the launcher asks for a profile at once, its name field holding the user's name, selected.
  void CreateAProfile() {
    Window().Type(kProfileName);
    // Enter ends the name, and Down leads through the avatars and the colours to the button.
    for (const char* key : {"Return", "Down", "Down", "Down", "Return"}) Window().Press(key);
    std::string current;
    ASSERT_TRUE(test::WaitUntil([&] {
      current = Between(test::ReadFile(installation_.ProfileStore() / "store.toml"), "current = \"", "\"");
      return !current.empty();
    })) << "No profile was created";
    const std::string profile =
        test::ReadFile(installation_.ProfileStore() / "profiles" / platform::ToPath(current) / "profile.toml");
    EXPECT_THAT(profile, HasSubstr(fmt::format("name = \"{}\"", kProfileName)));
  }

  // Q and E step through the tabs, Left leads from a category's rows to the list of categories, where Down opens the
  // next category; Right leads back to its rows.
  void OpenPage(const std::string& key, const std::string& name) {
    const std::string line = "page: " + name;
    const int before = Log().Count(line);
    Window().Press(key);
    ASSERT_TRUE(Log().WaitFor(line, before + 1));
  }

  // From a category's rows: Left to the list of categories, Down to the next one, Right into its rows.
  void OpenNextCategory(const std::string& name) {
    Window().Press("Left");
    OpenPage("Down", name);
    Window().Press("Right");
  }

  // From the first row of a category: Down to the row, Enter to change it, Right through its choices, Escape to leave.
  void ChangeRow(int row, int steps, std::string_view option, std::string_view value) {
    for (int i = 0; i < row; ++i) Window().Press("Down");
    Window().Press("Return");
    for (int i = 0; i < steps; ++i) Window().Press("Right");
    ExpectOption(option, value);
    Window().Press("Escape");
  }

  void ChangeTheFrameRate() {
    OpenPage("Q", "Settings: Display");
    // Monitor, display mode, resolution (fixed while the game is borderless, but still a row), image format, then the
    // frame rate.
    ChangeRow(4, 1, "sl2_frame_rate", "120");
  }

  void ChangeTheAntialiasing() {
    OpenNextCategory("Settings: Graphics");
    // Renderer, graphics card, upscaling, internal resolution, then the antialiasing: SMAA, FXAA or none.
    ChangeRow(4, 1, "lumabridge_antialiasing", "fxaa");
  }

  void ChangeTheHitWindow() {
    OpenPage("Q", "Controls");
    OpenPage("Q", "Mods: Highway");
    OpenNextCategory("Mods: Gameplay");
    // Five switches, then the hit window: original, Anthemfall's, YARG's or wide.
    ChangeRow(5, 2, "sl2_hit_window", "yarg");
  }

  void GoBackToPlay() {
    OpenPage("E", "Controls");
    OpenPage("E", "Settings: Display");
    OpenPage("E", "Play");
    test::Screenshot{Window().SettledPicture()}.Save("journey_launcher");
  }

  // Enter on the Play page starts the game, and the launcher hides behind its window.
  test::ProgramWindow Play(int run) {
    Window().Press("Return");
    const auto process = Log().WaitForMatch(R"(the game runs \(process (\d+)\))", run);
    EXPECT_TRUE(Log().WaitFor("the game's window is on screen: the launcher hides", run));
    return {process ? std::optional<uint32_t>(std::stoul(*process)) : std::nullopt, kGameTitle};
  }

  void CheckThatTheGameTookTheSettings() {
    for (const char* line : {
             "[options] sl2_frame_rate 120: the emulated vertical blank at 120.00 Hz",
             " sl2_frame_rate=120 ",
             "[lumabridge] antialiasing: FXAA",
             "[gameplay] strum limit 52 ms (console); hit window yarg (70 ms early, 70 late)",
         }) {
      EXPECT_TRUE(GameLog().WaitFor(line));
    }
  }

  void CheckThatLumabridgeDrawsTheScene(const test::ProgramWindow& game) {
    EXPECT_TRUE(GameLog().WaitFor("[lumabridge] renderer on: "));
    platform::WindowPicture picture;
    EXPECT_TRUE(test::WaitUntil([&] { return test::ShowsManyColours(picture = game.Picture()); }))
        << "The game's window never showed the lit stage. Its log:\n"
        << GameLog().Text();
    test::Screenshot{picture}.Save("journey_game");
  }

  // Back in front of the other windows after the run's game, so that the keys reach it again. A window manager may
  // hand it the focus a moment after it looks, and then its window's focus event says so.
  bool BackInFront(int run) const {
    const std::string text = Log().Text();
    size_t exit = 0;
    for (int seen = 0; seen < run; ++seen, ++exit) {
      exit = text.find("the game exited", exit);
      if (exit == std::string::npos) return false;
    }
    const std::string_view after = std::string_view(text).substr(exit);
    return after.find("back: in front, with the keyboard focus") != std::string_view::npos ||
           after.find("] focus back") != std::string_view::npos;
  }

  void CloseTheGame(const test::ProgramWindow& game, int run) {
    game.Close();
    ASSERT_TRUE(Log().WaitFor("the game exited (code 0x00000000)", run));
    EXPECT_TRUE(test::WaitUntil([&] { return BackInFront(run); })) << Log().Text();
    EXPECT_THAT(GameLog().Text(), Not(testing::AnyOf(HasSubstr("[error]"), HasSubstr("[warning]"))));
  }

  // The second run creates every pipeline from the storage that the first wrote, and adds nothing to it.
  void PlayAgainWithTheStoredPipelines() {
    const std::string stored = test::ReadFile(installation_.PipelineStorage());
    ASSERT_GT(stored.size(), 16u) << "The first run stored no pipelines";
    const test::ProgramWindow game = Play(2);
    const auto pipelines = GameLog().WaitForMatch(R"(: [1-9]\d* shaders, \d+ translations and (\d+) pipelines from)");
    ASSERT_TRUE(pipelines);
    EXPECT_NE(*pipelines, "0");
    EXPECT_TRUE(GameLog().WaitFor("the " + *pipelines + " stored pipelines created"));
    EXPECT_TRUE(test::WaitUntil([&] { return test::ShowsManyColours(game.Picture()); }));
    CloseTheGame(game, 2);
    EXPECT_EQ(test::ReadFile(installation_.PipelineStorage()), stored);
  }

  void QuitTheLauncher() {
    Window().Close();
    EXPECT_EQ(launcher_->WaitForExit(), 0u);
    EXPECT_TRUE(Log().WaitFor("options saved"));
    EXPECT_THAT(Log().Text(), Not(HasSubstr("error shown")));
  }

  // The launcher writes the file just after it has shown or logged the change.
  void ExpectOption(std::string_view key, std::string_view value) const {
    EXPECT_TRUE(test::WaitUntil([&] { return installation_.Option(key) == value; }))
        << key << " = " << installation_.Option(key) << " in sl2_options.toml, not " << value;
  }

  [[nodiscard]] const test::ProgramLog& Log() const { return launcher_->Log(); }
  [[nodiscard]] const test::ProgramWindow& Window() const { return launcher_->Window(); }
  [[nodiscard]] test::ProgramLog GameLog() { return {installation_.GameLog(), launcher_->Process()}; }

  static std::string Between(const std::string& text, std::string_view before, std::string_view after) {
    const size_t start = text.find(before);
    if (start == std::string::npos) return {};
    const size_t from = start + before.size();
    return text.substr(from, text.find(after, from) - from);
  }

  test::Installation installation_;
  std::optional<test::RunningLauncher> launcher_;
};

TEST_F(PlayerJourney, AProfileThreeSettingsTwoRunsOfTheDemoAndBack) {
  StartTheLauncher();
  MakeTheLauncherAWindow();
  CreateAProfile();
  ChangeTheFrameRate();
  ChangeTheAntialiasing();
  ChangeTheHitWindow();
  GoBackToPlay();

  const test::ProgramWindow game = Play(1);
  CheckThatTheGameTookTheSettings();
  CheckThatLumabridgeDrawsTheScene(game);
  CloseTheGame(game, 1);

  PlayAgainWithTheStoredPipelines();
  QuitTheLauncher();
}

// A release server on the loopback address offers a newer version, made of the very files of this build.
class UpdateJourney : public PlayerJourney {
 protected:
  static test::ZipFiles ProductArchive() {
    const test::Tree files = test::ProductFiles();
    return {files.begin(), files.end()};
  }

  std::string PublishThisBuild() {
    const std::string archive = test::MakeZip(ProductArchive());
    platform::Sha256Hasher hasher;
    hasher.Add(base::AsBytes(archive));
    const auto digest = hasher.Finish();
    EXPECT_TRUE(digest);
    std::string hex;
    for (const uint8_t byte : digest.value_or(platform::Sha256Digest{})) hex += fmt::format("{:02x}", byte);
    server_.Serve("/releases",
                  {fmt::format(R"([{{"tag_name": "v9.0.0", "published_at": "2026-12-01T12:00:00Z", "body": "Faster.",
                                  "assets": [{{"name": "stagelark.zip", "size": {}, "digest": "sha256:{}",
                                               "browser_download_url": "{}"}}]}}])",
                               archive.size(), hex, server_.Serve("/stagelark.zip", {archive}))});
    return server_.Url("/releases");
  }

  void OpenTheUpdatesPage() {
    OpenPage("Q", "Settings: Display");
    Window().Press("Left");
    for (const char* category : {"Graphics", "Effects", "Audio", "Game", "Updates"}) {
      OpenPage("Down", std::string("Settings: ") + category);
    }
    Window().Press("Right");
    test::Screenshot{Window().SettledPicture()}.Save("journey_update_offered");
  }

  // The launcher closes for the new version and waits for it; the new one says what it was updated from.
  void InstallTheUpdate() {
    Window().Press("Return");
    ASSERT_TRUE(Log().WaitFor("closing for the new version"));
    ASSERT_TRUE(Log().WaitFor("] closed"));
    const test::ProgramLog updated(installation_.LauncherLog(2), launcher_->Process());
    ASSERT_TRUE(updated.WaitFor("page: Play"));
    EXPECT_TRUE(updated.WaitFor(fmt::format("--launcher_updated_from={}", build::kReleaseVersion)));
    EXPECT_THAT(updated.Text(), HasSubstr("--launcher_update_url="));

    const test::ProgramWindow newLauncher(std::nullopt, test::kLauncherTitle);
    test::Screenshot{newLauncher.SettledPicture()}.Save("journey_updated");
    newLauncher.Close();
    EXPECT_TRUE(updated.WaitFor("] closed"));
    EXPECT_EQ(launcher_->WaitForExit(), 0u);
  }

  test::HttpServer server_;
};

TEST_F(UpdateJourney, TheLauncherInstallsAReleaseAndRestartsIntoIt) {
  StartTheLauncher(" --launcher_update_url=" + PublishThisBuild());
  MakeTheLauncherAWindow();
  CreateAProfile();
  OpenTheUpdatesPage();
  InstallTheUpdate();
  for (const auto& [name, contents] : test::ProductFiles()) {
    EXPECT_TRUE(test::ReadFile(installation_ / name) == contents) << name << " is not the release's";
  }
  EXPECT_EQ(test::ReadTree(installation_.Folder() / "assets"), test::ReadTree(test::BuildFolder() / "standin_game"));
  ExpectOption("launcher_ui_fullscreen", "false");
}

}  // namespace
