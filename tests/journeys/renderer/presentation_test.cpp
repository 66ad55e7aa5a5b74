/*
 * Checks what the game's window shows when the renderer presents a scene of one flat colour:
 * filling the window, boxed in black, or lying under a prompt. The picture tests start the game
 * with the flags from InWindow, wait for a log line, then for a picture that a predicate accepts,
 * and close the window so that ExpectCleanEnd can judge the exit code and the log. The report test
 * at the end lets the game run out its frames and reads the log alone.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

#include "tests/support/game/game_program.h"

namespace {

using test::GameInstallation;
using test::Screenshot;
using testing::HasSubstr;
using testing::Not;

constexpr uint32_t kSceneColor = 0x336699;
constexpr uint32_t kPromptColor = 0x202438;

// Stands for the window too, since the margins are equal on both sides: {0, 60, 1920, 1080}
// belongs to a window of 1920 by 1080 + 2 * 60 = 1200.
struct Rect {
  int x, y, width, height;
};

std::vector<std::string> InWindow(int width, int height, std::vector<std::string> flags = {}) {
  flags.insert(flags.end(), {"--standin_scene=false", "--lumabridge=true", "--fullscreen=false",
                             "--window_width=" + std::to_string(width), "--window_height=" + std::to_string(height)});
  return flags;
}

// Every pixel: the scene within the rectangle, which is centred, and black around it.
std::function<bool(const Screenshot&)> ShowsSceneIn(Rect scene) {
  // For {320, 0, 1920, 1080} this reads 2560x1080 pixels: columns 320 to 2239 must hold the
  // scene's colour, the 320 on either side black. The rectangle is captured by value because the
  // predicate outlives the call.
  return [scene](const Screenshot& picture) {
    for (int y = 0; y < scene.height + 2 * scene.y; ++y) {
      for (int x = 0; x < scene.width + 2 * scene.x; ++x) {
        const bool inside = x >= scene.x && x < scene.x + scene.width && y >= scene.y && y < scene.y + scene.height;
        if (picture.At(x, y) != (inside ? kSceneColor : 0)) return false;
      }
    }
    return true;
  };
}

// The renderer's line is required as well, so that a right picture drawn without Lumabridge does
// not pass.
void ExpectCleanEnd(const test::GameResult& result) {
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.log, HasSubstr("[lumabridge] renderer on"));
  EXPECT_THAT(result.log, Not(HasSubstr("[error]")));
}

struct Output {
  const char* name;
  const char* flag;
  Rect scene;
};

using RendererOutput = testing::TestWithParam<Output>;

TEST_P(RendererOutput, LooksTheSameWithAndWithoutEachThread) {
  const auto& [name, flag, scene] = GetParam();
  const GameInstallation game;
  for (const char* thread : {"--lumabridge_thread=true", "--lumabridge_thread=false"}) {
    for (const char* recordThread : {"--lumabridge_record_thread=true", "--lumabridge_record_thread=false"}) {
      SCOPED_TRACE(std::string(thread) + " " + recordThread);
      // The window's size is worked out from the expected rectangle, so a new Output needs no size
      // of its own.
      auto running =
          game.Start(InWindow(scene.width + 2 * scene.x, scene.height + 2 * scene.y, {flag, thread, recordThread}));
      ASSERT_TRUE(running.WaitForLog("frame 1: 1 clears, 1 resolves (0 skipped)"));
      running.WaitForPicture(ShowsSceneIn(scene)).Save(std::string("renderer_") + name);
      ExpectCleanEnd(running.CloseWindow());
    }
  }
}

// The boxed cases keep 1920x1080 in the same two windows that the filled ones cover. The names
// become part of the test names, so they must be unique and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(, RendererOutput,
                         testing::Values(Output{"TallFilled", "--sl2_menu_bars=true", {0, 0, 1920, 1200}},
                                         Output{"WideFilled", "--sl2_menu_bars=false", {0, 0, 2560, 1080}},
                                         Output{"TallBoxed", "--lumabridge_fill_screen=false", {0, 60, 1920, 1080}},
                                         Output{"WideBoxed", "--lumabridge_fill_screen=false", {320, 0, 1920, 1080}}),
                         [](const auto& test) { return test.param.name; });

TEST(RendererWindow, ShowsTheMenuBarsOverAFilledUltrawide) {
  const GameInstallation game;
  auto running = game.Start(InWindow(2560, 1080));
  // The picture alone would equal WideBoxed's; this line tells that the full width was rendered
  // and the bars lie over it.
  ASSERT_TRUE(running.WaitForLog("rendered at 2560x1080"));
  running.WaitForPicture(ShowsSceneIn({320, 0, 1920, 1080}));
  ExpectCleanEnd(running.CloseWindow());
}

TEST(RendererWindow, ShowsTheQuitPromptOverTheGame) {
  const auto showsPromptOverScene = [](const Screenshot& picture) {
    // The corner must still show the scene, so a prompt colour that fills the whole window does
    // not count as a prompt.
    return std::ranges::count(picture.pixels, kPromptColor) > 10000 && picture.At(0, 0) == kSceneColor;
  };
  const GameInstallation game;
  for (const char* flag : {"--lumabridge_record_thread=true", "--lumabridge_present_with_swaps=true"}) {
    SCOPED_TRACE(flag);
    auto running = game.Start(InWindow(1280, 720, {flag}));
    ASSERT_TRUE(running.WaitForLog("are drawn over Lumabridge's frames"));
    running.PressKey("F");
    running.WaitForPicture(showsPromptOverScene).Save("renderer_quit_prompt");
    running.PressKey("F");
    running.WaitForPicture(ShowsSceneIn({0, 0, 1280, 720}));
    ExpectCleanEnd(running.CloseWindow());
  }
}

TEST(RendererReport, TimesTheFramesAndTheirPasses) {
  // The game ends by itself after 610 frames, just past the report of frame 600 that is read
  // below.
  const test::GameResult result =
      GameInstallation().Run(InWindow(320, 180,
                                      {"--standin_frames=610", "--lumabridge_resolution_scale=0.25",
                                       "--lumabridge_gpu_passes=true", "--lumabridge_present_with_swaps=true"}));
  ExpectCleanEnd(result);
  for (const char* line :
       {"1 clears, 1 resolves (0 skipped); 2 render targets, 1 resolve targets", "[gpu passes] ",
        "[frame kinds] heavy (upscaler applied) 0 frames", "frame interval ", "shown with the guest's swaps (D86): ",
        "on its own thread (D71): 4 commands in the last frame", "measured (D181): "}) {
    EXPECT_THAT(result.log, HasSubstr(std::string("[lumabridge] renderer: frame 600: ") + line));
  }
}

}  // namespace
