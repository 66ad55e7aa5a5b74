// The temporal upscalers and frame generation in the real program, on the demo's concert.
#include <gmock/gmock.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "base/build_info.h"
#include "tests/support/game/game_program.h"

namespace {

using namespace testing;
using test::Screenshot;

using Flags = std::vector<std::string>;

constexpr int kWidth = 480, kHeight = 270;
constexpr uint32_t kGeneratedMarker = 0xFF00FF;

// The scale is the height against 720 lines: 270 gives 0.375 and 180 gives 0.25, so a small window
// also means a small scene.
Flags InWindow(Flags flags, int width = kWidth, int height = kHeight) {
  flags.insert(flags.end(), {"--lumabridge=true", "--fullscreen=false", "--window_width=" + std::to_string(width),
                             "--window_height=" + std::to_string(height),
                             "--lumabridge_resolution_scale=" + std::to_string(height / 720.0)});
  return flags;
}

// The doubles only enlarge, so their picture is the scene with soft, jittered edges: blocks are compared, not pixels.
// The first column of blocks holds a generated frame's marker.
bool LooksLike(const Screenshot& picture, const Screenshot& reference) {
  constexpr int kBlock = 10;
  constexpr double kMeanSteps = 4;
  double difference = 0;
  for (const int channel : {0, 8, 16}) {
    std::vector<int> blocks(kWidth / kBlock * kHeight / kBlock);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = kBlock; x < kWidth; ++x) {
        // Differences keep their sign within a block, so an edge moved by the jitter cancels out:
        // 50 pixels 20 steps brighter and 50 as much darker add 0, while a block 4 steps brighter
        // throughout adds 400.
        blocks[y / kBlock * (kWidth / kBlock) + x / kBlock] +=
            static_cast<uint8_t>(picture.At(x, y) >> channel) - static_cast<uint8_t>(reference.At(x, y) >> channel);
      }
    }
    for (const int block : blocks) difference += std::abs(block);
  }
  // Without the marker's column, 3 channels of 470 by 270 pixels make 380,700 values, so the sum
  // has to stay below 1,522,800.
  return difference / (3 * (kWidth - kBlock) * kHeight) < kMeanSteps;
}

class Upscaling : public Test {
 protected:
  // Puts the program with the fake upscalers in the place of the installed one. It has to come
  // before Start; a test that leaves it out runs the program without them.
  void InstallDoubles() const {
    test::WriteFile(game / build::kGameProgram, test::ReadFile(test::BuildFolder() / "doubles" / build::kGameProgram));
  }

  // Ends the game and hands back its log. A single warning or error in it fails the test, which is
  // how messages of the validation layer come to count.
  static std::string End(test::RunningGame& running) {
    const test::GameResult result = running.CloseWindow();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_THAT(result.log, Not(AnyOf(HasSubstr("[error]"), HasSubstr("[warning]"))));
    return result.log;
  }

  test::GameInstallation game;
};

TEST_F(Upscaling, WithoutTheVendorsLibrariesEachModeFallsBackAndSaysSo) {
  const auto run = [&](const char* mode) {
    const test::GameResult result =
        game.Run(InWindow({mode, "--lumabridge_frame_generation=true", "--standin_frames=2"}));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_THAT(result.log, AllOf(HasSubstr("not available, SMAA instead"), HasSubstr("frame generation needs DLSS")));
    return result.log;
  };
  EXPECT_THAT(run("--lumabridge_antialiasing=dlaa"), HasSubstr("DLSS: not available on this GPU or driver"));
  // This run has to come before the library's file is written below, since a missing library and
  // one that cannot be loaded are reported differently.
  EXPECT_THAT(run("--lumabridge_antialiasing=fsr_quality"), HasSubstr("is not next to the game's executable"));
  test::WriteFile(game / "amd_fidelityfx_vk.dll", "MZ");
  EXPECT_THAT(run("--lumabridge_antialiasing=fsr_native"), HasSubstr("cannot call amd_fidelityfx_vk.dll"));
}

TEST_F(Upscaling, EachModeIsReachedFromItsFlagAndShowsTheScene) {
  struct Mode {
    std::string word;
    const char* line;
    Flags flags;
  };
  // The view is the picture divided by the mode's ratio: 1.5 gives 320x180, 2 gives 240x135, and
  // 1.7 gives 282.35 by 158.82, of which the fractions are dropped.
  const Mode modes[] = {
      {"dlaa", "DLAA: 480x270 to 480x270"},
      {"dlss_quality",
       "DLSS Quality: 320x180 to 480x270",
       {"--lumabridge_upscale_late=true", "--lumabridge_record_thread=true"}},
      {"dlss_performance", "the view 240x135, the picture 480x270", {"--lumabridge_frame_generation=true"}},
      {"fsr_native", "FSR 3.1 Native AA: 480x270 to 480x270", {"--lumabridge_thread=false"}},
      {"fsr_balanced", "the view 282x158, the picture 480x270", {"--lumabridge_frame_generation=true"}},
  };
  const Screenshot reference = Screenshot::Load(test::SourceFolder() / "tests/journeys/scene/reference.png");
  InstallDoubles();
  // What the layer has to say goes into the log, as a warning or an error.
  const test::ScopedEnvironment validation("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation");
  const test::ScopedEnvironment hazards("VK_LAYER_ENABLES",
                                        "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT");

  // The bindings are copies, as the flags are added to below while the table is const.
  for (auto [word, line, flags] : modes) {
    SCOPED_TRACE(word);
    const bool generates = std::ranges::count(flags, "--lumabridge_frame_generation=true") != 0;
    // Holding each mode at the same point lets one reference picture serve them all.
    flags.insert(flags.end(), {"--lumabridge_antialiasing=" + word, "--standin_hold_at=26"});
    auto running = game.Start(InWindow(flags));
    ASSERT_TRUE(running.WaitForLog(line)) << running.Log();
    const auto showsScene = [&](bool generated) {
      // With frame generation, rendered and generated pictures both turn up, and only the corner
      // pixel tells them apart. So this waits for one of the wanted kind that also shows the
      // scene.
      return running.WaitForPicture([&](const Screenshot& picture) {
        return (picture.At(0, 0) == kGeneratedMarker) == generated && LooksLike(picture, reference);
      });
    };
    showsScene(false).Save("upscaler_" + word);
    if (generates) showsScene(true).Save("generated_" + word);
    End(running);
  }
}

TEST_F(Upscaling, TheConcertsCameraIsVotedForAndItsBandGetsItsOwnMotion) {
  InstallDoubles();
  auto running = game.Start(InWindow({"--lumabridge_antialiasing=fsr_performance", "--vsync=false"}, 320, 180));
  ASSERT_TRUE(running.WaitForLog("frame 600: camera vote"));
  const std::string log = End(running);
  // GoogleTest's own expressions have no character classes on Windows.
  for (const char* line :
       {"frame 600: FSR 3.1 Performance applied [1-5].. times in 599 frames, its history started again . times",
        "motion draws .12 max., [1-9][0-9]? with the camera's motion",
        "views voted, [12][0-9] offers and [1-9][0-9]? votes for the winner"}) {
    // The patterns are ranges written out: "[1-5].." takes 100 to 599, "[12][0-9]" takes 10 to 29
    // and "[1-9][0-9]?" takes 1 to 99, so a count of 0 fails in those places. The single dot
    // before "times" allows one digit only.
    EXPECT_TRUE(std::regex_search(log, std::regex(line))) << line << "\n" << log;
  }
}

}  // namespace
