/*
 * Checks the patches that change the picture: the highway's camera, intro movies, title screen,
 * screen effects and ultrawide output. Most tests set fields of guest objects, call the game's
 * function and read back what it left there. The highway tests work out from the camera what a
 * player would see, so they hold for whatever camera values the patch picks. The menu bars are
 * painted into an image and counted pixel by pixel.
 */
#include <imgui.h>
#include <rex/ui/presenter.h>

#include <numbers>
#include <set>

#include "src/patches/widescreen.h"
#include "src/quit_prompt.h"
#include "tests/src/patches/patched_game.h"

namespace {

using namespace guest::game;
using namespace std::chrono_literals;
using test::Flags;
using test::PatchedGame;
using testing::HasSubstr;

constexpr ConfigValue kConfig[] = {{"y_pos", -96.5f},   {"z_pos", 46.25f},   {"fov", 40},
                                   {"fade_start", 170}, {"fade_length", 30}, {"track_speed", 1.25f}};

// What a player would see of a highway that the game has built, worked out from its camera's angles.
struct SeenHighway {
  // Builds a game, reads all its measures in the order in which the guest calls produce them, and
  // copies the log, because the game ends with this constructor.
  SeenHighway(const Flags& flags, uint32_t gemTracks = 1) {
    PatchedGame game(flags);
    const Object built = game.world.NewHighway(gemTracks), config = game.world.NewConfig(kConfig);
    const auto configBytes = [&] {
      return base::Bytes(game.cpu.base + config, game.cpu.base + game.world.Allocate(0));
    };
    // The patch may change the camera but not the configuration it is built from, so the bytes are
    // compared around the call.
    const base::Bytes before = configBytes();
    game.cpu.Call(highway::kBuildCamera, {built, config});
    EXPECT_EQ(configBytes(), before);

    constexpr double kDegree = std::numbers::pi / 180, kRig = -4 * kDegree, kLook = -10 * kDegree;
    const double y = built[highway::kCameraY], z = built[highway::kCameraZ];
    // Turns the camera's position by the rig's -4 degrees to get the eye in the track's own plane,
    // where the strike line is at 0.
    const double eyeY = y * std::cos(kRig) - z * std::sin(kRig), eyeZ = y * std::sin(kRig) + z * std::cos(kRig);
    const double zoom = 1 / std::tan(built[highway::kFov] / 2 * kDegree);
    // Distance to a point of the track along the line of sight; things look smaller in proportion
    // to it.
    const auto depth = [&](double at) { return (at - eyeY) * std::cos(kLook) - eyeZ * std::sin(kLook); };
    // Height on the screen of a point of the track: the tangent of its angle from the line of
    // sight, times the zoom.
    const auto screen = [&](double at) { return std::tan(std::atan2(-eyeZ, at - eyeY) - kLook) * zoom; };
    width = zoom / depth(0);
    // Compares a point 200 along the track with the strike line: the larger the ratio, the more
    // the far end narrows.
    depthRatio = depth(200) / depth(0);
    length = built[highway::kLength];
    trackSpeed = built[highway::kTrackSpeed];

    game.cpu.Call(highway::kUpdate, {built}, {2});
    // Has to be read before the next call, which replaces the note speed that the update worked
    // out from its 2 seconds.
    seconds = length / built[highway::kNoteSpeed];
    game.cpu.Call(highway::kSetNoteSpeed, {built}, {100});
    // The movement over a hundredth of a unit stands for the slope at the strike line. The factor
    // is the same in all highways and drops out, since this value is used in ratios alone.
    screenSpeed = (screen(0.01) - screen(0)) * built[highway::kNoteSpeed];
    log = game.log.Text();
  }

  double width, depthRatio, length, trackSpeed, seconds, screenSpeed;
  std::string log;
};

// At 120 the strike line looks 1.2 times as wide while the ratio of depths stays, so the whole
// picture grows evenly. With two gem tracks the camera is left as it was.
TEST(Highway, GrowsFromTheStrikeLineForOnePlayerOnly) {
  const SeenHighway console({}), alone({{"sl2_highway_scale", "120"}}), inABand({{"sl2_highway_scale", "120"}}, 2);
  EXPECT_NEAR(alone.width / console.width, 1.2, 1e-5);
  EXPECT_NEAR(alone.depthRatio, console.depthRatio, 1e-5);
  EXPECT_NEAR(inABand.width / console.width, 1, 1e-5);
  EXPECT_THAT(inABand.log,
              HasSubstr("[highway] 2 gem track(s): camera (-96.50, 46.25) fov 40.00 -> (-96.50, 46.25) fov 40.00"));
}

TEST(Highway, GetsAsLongAsItsModelsReach) {
  // The 500 asked for is first held to 3.00 and then to the 1.30 that the models allow. The notes
  // travel 1.3 times as long, so 2 seconds become 2.6.
  const SeenHighway longer({{"sl2_highway_length", "500"}});
  EXPECT_NEAR(longer.length, 261.5, 1e-4);
  EXPECT_NEAR(longer.seconds, 2 * 1.3, 1e-5);
  EXPECT_THAT(longer.log, HasSubstr("length 1.30 (asked 3.00)"));
}

TEST(Highway, ChangesItsPerspectiveAndKeepsTheNotesSpeedWhenAskedTo) {
  const SeenHighway console({});
  for (const int percent : {50, 150}) {
    const Flags::value_type perspective = {"sl2_highway_perspective", std::to_string(percent)};
    const SeenHighway changed({perspective}), sameSpeed({perspective, {"sl2_highway_keep_speed", "true"}});
    // The percentage is an exponent on the ratio of depths: 50 gives its square root, 150 its
    // power of 1.5, and 100 would change nothing.
    EXPECT_NEAR(changed.depthRatio, std::pow(console.depthRatio, percent / 100.0), 1e-4);
    EXPECT_NEAR(changed.width / console.width, 1, 1e-5);
    EXPECT_NEAR(changed.seconds, 2, 1e-5);

    const double speedRatio = changed.screenSpeed / console.screenSpeed;
    EXPECT_EQ(speedRatio > 1, percent > 100);
    EXPECT_NEAR(sameSpeed.screenSpeed / console.screenSpeed, 1, 1e-4);
    // Keeping the speed on the screen costs travel time. If the new perspective doubled the speed
    // at the strike line, notes would take 4 seconds instead of 2, and the track speed would fall
    // from 1.25 to 0.625.
    EXPECT_NEAR(sameSpeed.seconds, 2 * speedRatio, 1e-4);
    EXPECT_NEAR(sameSpeed.trackSpeed, 1.25 / speedRatio, 1e-4);
  }
}

TEST(Highway, StaysTheConsolesWithoutItsValuesAndWarnsOnce) {
  PatchedGame game({{"sl2_highway_scale", "120"}});
  // The first four values leave out fade_length and track_speed. Two builds with them must give a
  // single warning and the console's camera.
  const Object config = game.world.NewConfig(std::span(kConfig).first(4));
  for (int track = 0; track < 2; ++track) game.cpu.Call(highway::kBuildCamera, {game.world.highway, config});
  EXPECT_EQ(game.world.highway[highway::kCameraY], -96.5f);
  EXPECT_EQ(game.log.Text(rex::LogLevel::Warning),
            "[highway] a track configuration without its camera's values (a value "
            "missing or zero): the highway as on the console\n");
}

TEST(Intro, OnlyTheFirstIntroMovieIsSkipped) {
  PatchedGame game({{"sl2_skip_intro", "true"}});
  const auto playsMovie = [&](Object panel) {
    game.cpu.Call(panel::kEnter, {panel});
    return panel[panel::kMovie] != 0;
  };
  const Object intro = game.world.introPanel;
  game.cpu.Call(panel::kWaitForLogos, {intro});
  EXPECT_EQ(intro[panel::kLogoWaits], 0);
  // A panel of another name plays its movie and does not use up the skip, which then falls on the
  // first entry of the intro; its second entry plays again.
  EXPECT_TRUE(playsMovie(game.world.NewPanel("intro_movie_panel2")));
  EXPECT_FALSE(playsMovie(intro));
  EXPECT_TRUE(playsMovie(intro));
}

TEST(TitleScreen, CountsOnlyWhileNothingElseIsComingOrLiesOverIt) {
  // The question has to have an answer before any game exists, and again before the world has
  // started.
  EXPECT_FALSE(sl2::IsOnTitleScreen());
  PatchedGame game;
  EXPECT_FALSE(sl2::IsOnTitleScreen());
  game.world.Start();
  const Object globals = game.cpu.Globals();
  // Each word is raised by one and put back, so the check at the top of the next round also shows
  // that nothing but that word had decided.
  for (auto* word :
       {&globals[kScreenTransition], &globals[kPushedScreens], &globals.Follow(kCurrentScreen)[panel::kScreenName]}) {
    EXPECT_TRUE(sl2::IsOnTitleScreen());
    *word += 1;
    EXPECT_FALSE(sl2::IsOnTitleScreen());
    *word -= 1;
  }
}

// The effect's settings are replaced just for the call. AppliedCopy holds what the game read
// during it, and the settings themselves must be 0.5 again afterwards.
TEST(ScreenEffects, EachIsNeutralWhileTheGameReadsItAndBackAfterwards) {
  const struct {
    const char* flag;
    std::set<uint32_t> zeros, ones;
    const char* logged;
  } cases[] = {
      {"sl2_fx_bloom", {28}, {}, "[screen fx] off: bloom, low frame rate\n"},
      {"sl2_fx_grain", {252}, {}, "off: grain, "},
      {"sl2_fx_trails", {312}, {}, "off: trails, "},
      {"sl2_fx_color",
       {44, 48, 52, 56, 60, 64, 96, 68, 100, 72, 104, 192, 40},
       {80, 112, 84, 116, 88, 120},
       "off: color looks, "},
  };
  for (const auto& row : cases) {
    PatchedGame game({{row.flag, "false"}});
    const Object settings = game.world.look;
    game.cpu.Call(look::kPostProcess, {settings});
    // All floats below the film rate are checked, not just the listed ones, so a write to a
    // neighbouring setting would show up.
    for (uint32_t offset = 0; offset < look::kFilmRate.offset; offset += 4) {
      const float expected = row.zeros.contains(offset) ? 0 : row.ones.contains(offset) ? 1 : 0.5f;
      EXPECT_EQ(settings.Inside(look::kAppliedCopy)[Field<float>{offset}], expected) << row.flag << " " << offset;
      EXPECT_EQ(settings[Field<float>{offset}], 0.5f);
    }
    EXPECT_THAT(game.log.Text(), HasSubstr(row.logged));
  }
}

// The strength is held between 0 and 100 percent: 150 acts as 100 and -10 as 0. At 25 the least
// blur is 0.25 * 0.25 = 0.0625 and the most is 0.25. Leaving the effect out also works through
// zero blur, with the game's enabled mark still at 1.
TEST(ScreenEffects, TheDepthOfFieldIsWeakenedOrLeftOut) {
  const std::pair<Flags::value_type, float> cases[] = {{{"sl2_fx_depth_of_field_strength", "150"}, 1},
                                                       {{"sl2_fx_depth_of_field_strength", "25"}, 0.25f},
                                                       {{"sl2_fx_depth_of_field_strength", "-10"}, 0},
                                                       {{"sl2_fx_depth_of_field", "false"}, 0}};
  for (const auto& [flag, share] : cases) {
    PatchedGame game({flag});
    const Object focus = game.world.focus;
    game.cpu.Call(focus::kDraw, {focus});
    EXPECT_EQ(focus[focus::kLeastBlur], 0.25f * share);
    EXPECT_EQ(focus[focus::kMostBlur], share);
    EXPECT_EQ(focus[focus::kEnabled], 1);
  }
}

TEST(Ultrawide, WidensPerspectiveViewsOfTheScreenAndTheSidewaysBlur) {
  PatchedGame game({{"sl2_ultrawide", "true"}});
  const Object view = game.world.view, focus = game.world.focus;
  const auto projectionAt = [&](uint32_t width, uint32_t height) {
    sl2::SetOutputSize(width, height);
    game.cpu.Call(view::kSetUp, {view});
    return view[view::kProjectionX].get();
  };
  const float console = projectionAt(1280, 720);
  // Screens narrower than 16:9 keep the console's projection, and so does a height of 0, which
  // gives no usable aspect ratio.
  EXPECT_EQ(projectionAt(1024, 768), console);
  EXPECT_EQ(projectionAt(2560, 0), console);
  // 2560x1080 is 4/3 as wide as 16:9 for its height, so the horizontal scale shrinks to 3/4.
  EXPECT_FLOAT_EQ(projectionAt(2560, 1080), console * 0.75f);
  // A view that draws into a texture is not the screen and keeps its shape, whatever the size of
  // the output.
  view[view::kTargetTexture] = 1;
  EXPECT_EQ(projectionAt(2560, 1080), console);
  EXPECT_EQ(game.log.Count("[ultrawide]"), 1);

  game.cpu.Call(focus::kDraw, {focus});
  // The last output size still applies here: 0.5 * 0.75 = 0.375 sideways, while the upward blur
  // stays at 0.5.
  EXPECT_FLOAT_EQ(focus[focus::kSidewaysBlur], 0.375f);
  EXPECT_EQ(focus[focus::kUpwardsBlur], 0.5f);
}

// Fills the window before the bars are drawn over it.
class WhitePicture final : public rex::ui::ImGuiDialog {
 public:
  explicit WhitePicture(rex::ui::ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}
  void OnDraw(ImGuiIO& io) override {
    ImGui::GetBackgroundDrawList()->AddRectFilled({0, 0}, io.DisplaySize, IM_COL32_WHITE);
  }
};

TEST(Ultrawide, BarsCoverTheSidesOutsideASong) {
  PatchedGame game({{"sl2_ultrawide", "true"}});
  rex::ui::Presenter presenter;
  rex::ui::ImGuiDrawer drawer;
  drawer.SetPresenter(&presenter);
  drawer.SetImmediateDrawer(&presenter.immediate_drawer());
  // Made before the bars, as it has to lie beneath them; against white, black pixels can come from
  // the bars alone.
  const WhitePicture picture(&drawer);
  const auto bars = sl2::CreateMenuBarsDialog(&drawer);
  sl2::SetOutputSize(2560, 1080);
  const auto barWidths = [&] {
    // Takes one row of pixels from the middle part of the window and counts opaque black in its
    // left and right halves.
    const auto row = presenter.Paint(2560, 1080).subspan(2560 * 500, 2560);
    return std::pair<int, int>(std::ranges::count(row.first(1280), 0xFF000000),
                               std::ranges::count(row.last(1280), 0xFF000000));
  };

  // An update of the game panel while it shows a song keeps the bars away for less than 250 ms, so
  // a song that stops updating brings them back.
  game.world.gamePanel[panel::kShowsSong] = 1;
  game.cpu.Call(panel::kUpdateGamePanel, {game.world.gamePanel});
  PatchedGame::now += 249ms;
  EXPECT_EQ(barWidths(), std::pair(0, 0));
  PatchedGame::now += 1ms;
  // The 16:9 picture is 1080 * 16 / 9 = 1920 wide, which leaves (2560 - 1920) / 2 = 320 on each
  // side.
  EXPECT_EQ(barWidths(), std::pair(320, 320));
  const test::ScopedFlag off("sl2_menu_bars", "false");
  EXPECT_EQ(barWidths(), std::pair(0, 0));
}

}  // namespace
