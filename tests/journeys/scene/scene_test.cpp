/*
 * Compares the demo's scene, held at one moment, with a stored reference picture, and reads the
 * log for the way it was drawn. DemoScene starts the game with common flags that a test's own
 * flags can override, and its End closes the window and fails on any logged warning or error. The
 * picture tests wait until a predicate built on Differences accepts what is shown. The storage and
 * report tests work from the log and the files in the cache, which the runs of one test share
 * because it lies in the fixture's installation.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <regex>

#include "platform/file_system.h"
#include "platform/path.h"
#include "tests/support/game/game_program.h"

namespace {

using platform::ToUtf8;
using test::Screenshot;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

using Flags = std::vector<std::string>;

// The reference's size. It is 0.375 of 1280x720, the scale that Start derives from the height.
constexpr int kWidth = 480, kHeight = 270;

// After a change to the scene, look at the screenshot "scene" and copy it over this file.
Screenshot Reference() { return Screenshot::Load(test::SourceFolder() / "tests/journeys/scene/reference.png"); }

// Right and bottom are exclusive. The defaults span the whole reference, so an initialiser names
// only the edges that it moves: {.bottom = 80} is the top 80 rows at full width.
struct Area {
  int left = 0, top = 0, right = kWidth, bottom = kHeight;
};

// The pixels of the reference's area that differ by more than rounding from the picture's, `shift` further right.
int Differences(const Screenshot& picture, Area area = {}, int shift = 0) {
  constexpr int kRounding = 4;
  // Loaded from disk at the first call and kept for the later ones, as the predicates run again
  // for each picture they are offered.
  static const Screenshot reference = Reference();
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const uint32_t seen = picture.At(x + shift, y), expected = reference.At(x, y);
      // A pixel counts once, however many of its channels differ. Against an expected 0x336699, a
      // seen 0x33669D is 4 off in the lowest channel and passes, while 0x33669E is 5 off and
      // counts.
      count += std::ranges::any_of(std::array{0, 8, 16}, [&](int channel) {
        return std::abs(static_cast<uint8_t>(seen >> channel) - static_cast<uint8_t>(expected >> channel)) > kRounding;
      });
    }
  }
  return count;
}

// Another driver may put a few pixels on the other side of an edge; the smallest draw covers more than these.
bool MatchesReference(const Screenshot& picture) { return Differences(picture) <= 12; }

class DemoScene : public testing::Test {
 protected:
  test::RunningGame Start(Flags flags, int width = kWidth, int height = kHeight) const {
    // The common flags go in front of the caller's because the tests rely on the later of two
    // equal flags winning: the "smaa" mode follows antialiasing=off with antialiasing=smaa. The
    // scale depends on the height alone, so a wider window keeps the scene's size: 270 / 720 =
    // 0.375, and 180 / 720 = 0.25.
    flags.insert(
        flags.begin(),
        {"--lumabridge=true", "--lumabridge_antialiasing=off", "--standin_hold_at=26", "--fullscreen=false",
         "--lumabridge_resolution_scale=" + std::to_string(height / 720.0), "--window_width=" + std::to_string(width),
         "--window_height=" + std::to_string(height), "--cache_root=" + ToUtf8(game / "cache")});
    return game.Start(flags);
  }

  // Each run should end here: this is where messages of the validation layer, which no picture
  // shows, make a test fail.
  static std::string End(test::RunningGame& running) {
    const test::GameResult result = running.CloseWindow();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_THAT(result.log, Not(testing::AnyOf(HasSubstr("[error]"), HasSubstr("[warning]"))));
    return result.log;
  }

  std::string PlayUntilShown() const {
    auto running = Start({});
    running.WaitForPicture(MatchesReference);
    return End(running);
  }

  // At the lowest resolution, and as fast as it goes.
  std::string PlayUntilLogged(std::string_view until, Flags flags = {}) const {
    flags.push_back("--vsync=false");
    auto running = Start(flags, 320, 180);
    // An expectation, not an assertion, so that the game is still closed and its log returned when
    // the line never comes.
    EXPECT_TRUE(running.WaitForLog(until)) << running.Log();
    return End(running);
  }

  test::GameInstallation game;
  // Initialised from `game`, so it must stay declared after it.
  const std::filesystem::path storage = game / "cache/lumabridge/5D4E0711.pipelines";
};

// The first run is held to the reference with its tolerance; the others must then equal that first
// picture pixel for pixel, since their flags change only how the scene is drawn.
TEST_F(DemoScene, MatchesItsReferenceWhicheverWayItIsDrawn) {
  // What the layer has to say goes into the log, as a warning or an error.
  const test::ScopedEnvironment validation("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation");
  // Both variables must be set before a game starts, and stay set until the end of the test, for
  // its process to inherit them.
  const test::ScopedEnvironment hazards("VK_LAYER_ENABLES",
                                        "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT");
  auto first = Start({});
  const Screenshot usual = first.WaitForPicture(MatchesReference);
  usual.Save("scene");
  End(first);
  // Without this stop, a wrong first picture would become the measure for all the runs below.
  ASSERT_FALSE(HasFailure());

  for (const char* flag :
       {"--lumabridge_dynamic_rendering=false", "--lumabridge_resource_signature=false",
        "--lumabridge_binding_cache=false", "--lumabridge_specialize=false", "--lumabridge_record_thread=true",
        "--lumabridge_pipeline_library=on", "--lumabridge_upload_ahead=0"}) {
    SCOPED_TRACE(flag);
    auto running = Start({flag});
    running.WaitForPicture([&](const Screenshot& picture) { return picture.pixels == usual.pixels; });
    End(running);
  }
}

TEST_F(DemoScene, EachPassIsReachedFromItsFlag) {
  const test::ScopedEnvironment validation("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation");
  const test::ScopedEnvironment hazards("VK_LAYER_ENABLES",
                                        "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT");
  const struct {
    const char* name;
    // With 480 * 270 = 129600 pixels, 20 per cent lets fewer than 25920 differ.
    int mostChanged;  // Per cent of the pixels. A scene that is missing or unlit differs in more than 80.
    Flags flags;
    const char* line;
  } modes[] = {
      {"smaa", 20, {"--lumabridge_antialiasing=smaa"}, "antialiasing (SMAA) applied 1 times"},
      {"fxaa", 42, {"--lumabridge_antialiasing=fxaa"}, "antialiasing (FXAA) applied 1 times"},
      {"cas", 60, {"--lumabridge_sharpness=1"}, "480x270 into 480x270 with bilinear: CAS"},
      {"fsr", 64, {"--lumabridge_scaling=fsr", "--lumabridge_resolution_scale=0.25"}, "1 EASU pass, RCAS"},
      {"nis", 68, {"--lumabridge_scaling=nis", "--lumabridge_resolution_scale=0.25"}, "1 NVScaler pass"},
      {"ao", 15, {"--lumabridge_ao=medium", "--lumabridge_record_thread=true"}, "the camera from the view's draws"},
      {"view_scale",
       45,
       {"--lumabridge_scene_scale=0.5", "--lumabridge_resolution_scale=1", "--lumabridge_scaling=fsr",
        "--lumabridge_antialiasing=fxaa"},
       "the 3D view (D174): 640x360 into 1280x720 with AMD FSR 1"},
  };
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.name);
    auto running = Start(mode.flags);
    const Screenshot filtered = running.WaitForPicture([&](const Screenshot& picture) {
      // The lower bound shows that the pass did something, as more than 12 pixels must have
      // changed; the upper one that the scene is still there. The products keep the percentage in
      // whole numbers.
      return !MatchesReference(picture) && Differences(picture) * 100 < kWidth * kHeight * mode.mostChanged;
    });
    filtered.Save(std::string("scene_") + mode.name);
    EXPECT_THAT(End(running), HasSubstr(mode.line));
  }
}

TEST_F(DemoScene, TheHighwayOptionsChangeTheHighwayAlone) {
  // The top of the stage has to stay as it is in the reference, while more than 300 of the
  // highway's 160 * 140 = 22400 pixels have to change.
  constexpr Area kStage{.bottom = 80}, kHighway{160, 130, 320, kHeight};
  for (const char* flag : {"--sl2_highway_scale=80", "--sl2_highway_length=150", "--sl2_highway_perspective=50"}) {
    SCOPED_TRACE(flag);
    auto running = Start({flag});
    running.WaitForPicture([&](const Screenshot& picture) {
      constexpr Area kScore{.left = 380, .top = 230};  // Drawn last, with the highway's shaders.
      // The stage and the score share one allowance of 12 pixels, the same as a whole matching
      // picture has.
      return Differences(picture, kStage) + Differences(picture, kScore) <= 12 && Differences(picture, kHighway) > 300;
    });
    End(running);
  }
}

TEST_F(DemoScene, AWiderWindowSeesMoreAtTheSidesAndTheSameInTheMiddle) {
  constexpr int kSide = 80;
  auto running = Start({}, kWidth + 2 * kSide);
  running
      .WaitForPicture([](const Screenshot& picture) {
        constexpr Area kMiddle{140, 50, 340, 170};  // The darkened corners and the haze follow the width.
        // The window is 480 + 2 * 80 = 640 wide, so the reference's column 140 is looked for at
        // 220. The pixel at (40, 135), halfway into the left addition, must not be black, which a
        // boxed picture would leave there.
        return Differences(picture, kMiddle, kSide) < 50 && picture.At(kSide / 2, kHeight / 2) != 0;
      })
      .Save("scene_ultrawide");
  End(running);
}

TEST_F(DemoScene, NeitherASecondRunNorOneAfterPreparingAddsToTheStorage) {
  PlayUntilLogged("specialized (D146): 31 of 31 draws");
  const std::string played = test::ReadFile(storage);
  std::smatch stored;
  // Kept in a named string because `stored` points into it, and is read again at the end of the
  // test.
  const std::string second = PlayUntilShown();
  ASSERT_TRUE(std::regex_search(second, stored, std::regex(R"(6 shaders, \d+ translations and (\d+) pipelines from)")))
      << second;
  EXPECT_THAT(second, HasSubstr("the " + stored.str(1) + " stored pipelines created"));
  EXPECT_EQ(test::ReadFile(storage), played);

  // The list is written beside the cache, not inside it, so it outlasts the removal below. That
  // removal makes sure that the prepared storage owes nothing to the earlier runs.
  const test::GameResult listed =
      game.Run({"--lumabridge_make_pipeline_list=" + ToUtf8(game / "5D4E0711.pipelines.list"),
                "--lumabridge_pipeline_list_inputs=" + ToUtf8(storage)});
  EXPECT_THAT(listed.log, HasSubstr("6 of 6 shaders"));
  ASSERT_TRUE(platform::RemoveTree(game / "cache"));
  // This run ends by itself once it has prepared, so it is waited for instead of closed.
  EXPECT_EQ(Start({"--lumabridge_prepare_pipelines=" + ToUtf8(game / "progress")}).WaitForExit().exitCode, 0);
  EXPECT_THAT(test::ReadFile(game / "progress"), testing::StartsWith("done "));
  EXPECT_TRUE(platform::Exists(game / "cache/lumabridge/5D4E0711.prepared"));

  // Read anew, since the prepared file is only required to stay unchanged from here on, not to
  // equal the played one byte for byte. The line sought next holds the same counts of shaders,
  // translations and pipelines as the second run's.
  const std::string prepared = test::ReadFile(storage);
  EXPECT_THAT(PlayUntilShown(), HasSubstr(stored.str()));
  EXPECT_EQ(test::ReadFile(storage), prepared);
}

// A frame is 24 meshes, two batches of sprites on the stage, the stage's picture and four batches over it. All but the
// video wall read the picture or one of seven textures, through two bindings each.
TEST_F(DemoScene, TheReportsCountWhatTheGuestDrew) {
  // Holding is turned off here, overriding Start's 26. The draws add up as 24 + 2 + 1 + 4 = 31,
  // and the 30 that read textures have two bindings each: 60, which are the 2 resolved and 58
  // guest textures below.
  const std::string log = PlayUntilLogged("summary so far", {"--standin_hold_at=0", "--lumabridge_gpu_passes=true"});
  // These are regular expressions, so brackets and dots that are meant literally are escaped.
  for (const char* line : {
           "frame 1: 1 clears, 2 resolves \\(0 skipped\\); 2 render targets, 2 resolve targets",
           "frame 1: 31 draw calls, ",
           "frame 600: 31 draw calls, 31 drawn, ",
           "frame 3000: 31 draw calls, 31 drawn, 0 without targets, 0 failed, 0 waiting",
           "textures: 2 resolved, 58 guest, 0 placeholders",
           "; 6 shaders, ",
           "frame 3000: \\[gpu passes\\] ",
           "31\\.0 draws\\);",
           "all frames: 2999 frames",
           " 7 guest texture loads; device memory up to",
       }) {
    EXPECT_THAT(log, ContainsRegex(line));
  }
}

}  // namespace
