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

struct Rect {
  int x, y, width, height;
};

std::vector<std::string> InWindow(int width, int height, std::vector<std::string> flags = {}) {
  flags.insert(flags.end(), {"--lumabridge=true", "--fullscreen=false", "--window_width=" + std::to_string(width),
                             "--window_height=" + std::to_string(height)});
  return flags;
}

// Every pixel: the scene within the rectangle, which is centred, and black around it.
std::function<bool(const Screenshot&)> ShowsSceneIn(Rect scene) {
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

void ExpectCleanEnd(const test::GameResult& result) {
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.log, HasSubstr("[lumabridge] renderer on"));
  EXPECT_THAT(result.log, Not(HasSubstr("[error]")));
}

TEST(RendererWindow, IsFilledOrLetterboxedAlikeOnEveryThread) {
  const std::string bars = "--lumabridge_fill_screen=false";
  const struct {
    int width, height;
    std::vector<std::string> flags;
    Rect scene;
  } cases[] = {
      {1920, 1200, {}, {0, 0, 1920, 1200}},
      {2560, 1080, {"--sl2_menu_bars=false"}, {0, 0, 2560, 1080}},
      {1920, 1200, {bars}, {0, 60, 1920, 1080}},
      {2560, 1080, {bars}, {320, 0, 1920, 1080}},
  };
  const std::vector<std::string> threadings[] = {
      {},
      {"--lumabridge_thread=false"},
      {"--lumabridge_record_thread=true"},
      {"--lumabridge_thread=false", "--lumabridge_record_thread=true"},
  };

  const GameInstallation game;
  for (const auto& row : cases) {
    for (std::vector<std::string> flags : threadings) {
      flags.insert(flags.end(), row.flags.begin(), row.flags.end());
      SCOPED_TRACE(testing::PrintToString(flags) + " at " + std::to_string(row.width));
      auto running = game.Start(InWindow(row.width, row.height, flags));
      ASSERT_TRUE(running.WaitForLog("frame 1: 1 clears, 1 resolves (0 skipped)"));
      running.WaitForPicture(ShowsSceneIn(row.scene)).Save("renderer_window_" + std::to_string(&row - cases));
      ExpectCleanEnd(running.CloseWindow());
    }
  }
}

TEST(RendererWindow, ShowsTheMenuBarsOverAFilledUltrawide) {
  const GameInstallation game;
  auto running = game.Start(InWindow(2560, 1080));
  ASSERT_TRUE(running.WaitForLog("rendered at 2560x1080"));
  running.WaitForPicture(ShowsSceneIn({320, 0, 1920, 1080}));
  ExpectCleanEnd(running.CloseWindow());
}

TEST(RendererWindow, ShowsTheQuitPromptOverTheGame) {
  const auto showsPromptOverScene = [](const Screenshot& picture) {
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
