/*
 * Checks the decisions made from the window's size, the game's profile and the flags before
 * anything is rendered. Decide builds new settings and works out the render scales; the tests then
 * call the deciders for the upscaler, scene scale and mip bias on the result, in that order where
 * they use several. No device is needed, since upscaler status and size limit are passed in as
 * plain values.
 */
#include "lumabridge/src/executor/settings.h"

#include <gmock/gmock.h>

#include <list>

#include "lumabridge/src/executor/view_settings.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_flag.h"

namespace lumabridge::renderer {
namespace {

using test::ScopedFlag;
using testing::HasSubstr;

class StartUpDecisions : public testing::Test {
 protected:
  // The settings point at the fixture's profile, so a test may change the profile between calls.
  // 16384 is the largest image side allowed.
  Settings Decide(Extent window = {1920, 1080}) {
    Settings settings{.profile = &profile};
    DecideScales(settings, window, 16384);
    return settings;
  }

  Profile profile{.output_width = 1280, .output_height = 720, .upscale_resolve_caller = 0x1000, .widen_cameras = true};
  test::LogCapture log;
};

// Widening is the picture's aspect divided by the game's 16:9: 2560 / 1080 gives 4/3 and 1920 /
// 1200 gives 0.9. Where the screen isn't filled the factor stays 1. The scale of 99 stops at 16384
// / 1280 = 12.8, hence 720 * 12.8 = 9216 rows, and a window without a size gives the game's own
// resolution.
TEST_F(StartUpDecisions, RenderSizeFollowsTheWindowAndTheFlags) {
  const struct {
    Extent window;
    std::vector<std::pair<const char*, const char*>> flags;
    Extent renderSize;
    double widening;
  } cases[] = {
      {{1920, 1080}, {}, {1920, 1080}, 1},
      {{1366, 768}, {}, {1365, 768}, 1},  // Within a hundredth of 16:9.
      {{2560, 1080}, {}, {2560, 1080}, 4.0 / 3},
      {{1920, 1200}, {}, {1920, 1200}, 0.9},
      {{1024, 600}, {}, {1280, 750}, 0.96},  // No axis falls below the game's resolution unasked.
      {{1024, 600}, {{"lumabridge_fill_screen", "false"}}, {1280, 720}, 1},
      {{2560, 1080}, {{"lumabridge_fill_screen", "false"}}, {1920, 1080}, 1},
      {{1920, 1080}, {{"lumabridge_aspect", "2.0"}}, {1920, 960}, 1.125},
      {{1920, 1080}, {{"lumabridge_resolution_scale", "0.1"}}, {320, 180}, 1},
      {{1920, 1080}, {{"lumabridge_resolution_scale", "99"}}, {16384, 9216}, 1},
      {{0, 0}, {}, {1280, 720}, 1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(&row - cases);
    // A list constructs each flag in place and never moves it; all are restored before the next
    // row.
    std::list<ScopedFlag> flags;
    for (const auto& [name, value] : row.flags) flags.emplace_back(name, value);
    const Settings settings = Decide(row.window);
    EXPECT_EQ(settings.RenderSize().width, row.renderSize.width);
    EXPECT_EQ(settings.RenderSize().height, row.renderSize.height);
    EXPECT_NEAR(settings.CameraWidening(), row.widening, 1e-6);
  }
  EXPECT_THAT(log.Text(), HasSubstr("render scale 2.0000 x 1.5000 (from the output, filling it: the game's cameras "
                                    "widened by 1.3333): the game's 1280x720 rendered at 2560x1080, for a 2560x1080"));
}

TEST_F(StartUpDecisions, ShadowScaleCountsOnlyAboveTheRenderScale) {
  const auto shadowScale = [&](const char* asked, const char* render) {
    const ScopedFlag shadow("lumabridge_shadow_scale", asked);
    const ScopedFlag resolution("lumabridge_resolution_scale", render);
    const Settings settings = Decide();
    // 0 stands for a shadow scale that is not in force.
    return settings.shadowScaleInForce ? settings.scales.shadow.x : 0;
  };
  // Equal to the render scale has no effect, 20 is cut to 8, and 0 becomes 1, which still counts
  // above a render scale of 0.5.
  EXPECT_EQ(shadowScale("1.5", "1.5"), 0);
  EXPECT_EQ(shadowScale("20", "1.5"), 8);
  EXPECT_EQ(shadowScale("0", "0.5"), 1);
}

TEST_F(StartUpDecisions, AnUpscalerNeedsAViewAndThenDecidesItsScale) {
  const UpscalerMode& mode = *FindUpscalerMode("dlss_performance");
  const UpscalerStatus status{.ready = true, .name = "DLSS Performance", .input = {960, 540}};
  const ScopedFlag late("lumabridge_upscale_late", "true");
  const ScopedFlag sceneScale("lumabridge_scene_scale", "0.5");

  Settings settings = Decide();
  EXPECT_TRUE(DecideUpscaler(settings, mode, status));
  DecideSceneScale(settings, status.name, "bilinear");
  EXPECT_TRUE(settings.view.upscaler && settings.view.foundFromDraws && settings.view.cameraVote);
  EXPECT_FALSE(settings.view.scaled);
  // The upscaler's input of 960x540 against the game's 1280x720 gives 0.75 on both axes.
  EXPECT_EQ(settings.scales.reduced, (Scale{0.75f, 0.75f}));

  // Without this caller there is no point in the frame to upscale at, so the upscaler is refused
  // even though it reports ready.
  profile.upscale_resolve_caller = 0;
  settings = Decide();
  EXPECT_FALSE(DecideUpscaler(settings, mode, status));
  EXPECT_FALSE(settings.view.upscaler || settings.view.ownScale);
  EXPECT_TRUE(
      log.Contains("DLSS Performance: the game marks no views and its profile names no upscale point (D119): "
                   "SMAA instead"));
  EXPECT_EQ(FindUpscalerMode("smaa"), nullptr);
}

TEST_F(StartUpDecisions, ViewFeaturesAreClampedAndLookForTheViewUnlessHooksMarkIt) {
  const ScopedFlag sceneScale("lumabridge_scene_scale", "0.05");
  const ScopedFlag bias("lumabridge_texture_lod_bias", "10");
  profile.view_pause_caller = 0x2000;
  for (const bool hooks : {false, true}) {
    profile.views_from_hooks = hooks;
    Settings settings = Decide();
    DecideSceneScale(settings, "", "bilinear");
    DecideMipBias(settings);
    // 0.05 of 1920x1080 would be 96x54; the lower limit leaves an eighth, 240x135. The bias of 10
    // is likewise cut to 4.
    EXPECT_EQ(settings.scales.reduced, (Scale{240 / 1280.0f, 135 / 720.0f}));
    EXPECT_EQ(settings.view.mipBias, 4);
    // When hooks mark the views, there is no need to look for them among the draws.
    EXPECT_EQ(settings.view.foundFromDraws, !hooks);
    EXPECT_EQ(settings.view.maySpanTwoFrames, !hooks);
  }
}

}  // namespace
}  // namespace lumabridge::renderer
