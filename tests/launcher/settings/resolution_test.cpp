/*
 * Checks the arithmetic that turns a screen's size and aspect into image sizes, upscaling steps
 * and draw scales, and the lists of displays, adapters and window sizes offered from a Machine.
 */
#include <gmock/gmock.h>

#include "tests/launcher/settings/installation.h"

namespace launcher {
namespace {

using testing::ElementsAre;
using testing::Field;

constexpr ImageShape kFullHd{{1920, 1080}, kAspect16By9};
constexpr ImageShape kUltraHd{{3840, 2160}, kAspect16By9};

// The 2160 lines are divided by 1.3, 1.5, 1.7, 2 and 3 and rounded. From 1080 lines, 1.5 already
// gives 720, the height of the game's frame, so nothing lower is offered.
TEST(Resolution, AnUpscalerOffersTheQualitiesThatStillLowerTheLines) {
  std::vector<int> lines;
  for (const auto quality : UpscalingQualities(Scaling::Nis, kUltraHd))
    lines.push_back(UpscaledLines(kUltraHd, quality));
  EXPECT_THAT(lines, ElementsAre(1662, 1440, 1271, 1080, 720));
  EXPECT_THAT(UpscalingQualities(Scaling::Fsr, kFullHd),
              ElementsAre(UpscalingQuality::UltraQuality, UpscalingQuality::Quality));
}

// At 4:3, 720 lines would be only 960 wide, so the width is held at 1280 and the lines become 1280
// × 3 / 4 = 960. The current 1000 joins the choices in its order.
TEST(Resolution, TheImageNeverGetsSmallerThanTheGamesFrame) {
  const ImageShape fourByThree{{1600, 1200}, 4.0 / 3};
  EXPECT_EQ(InternalSize(fourByThree, 720), (Size{1280, 960}));
  EXPECT_EQ(UpscaledLines(fourByThree, UpscalingQuality::UltraPerformance), 960);
  EXPECT_THAT(InternalLinesChoices(fourByThree, 1000), ElementsAre(0, 960, 1000, 1080));
  EXPECT_THAT(InternalLinesChoices(kUltraHd, 0), ElementsAre(0, 720, 900, 1080, 1440, 1800));
  // 21:9 between bars on a 16:9 screen.
  EXPECT_EQ(InternalSize({{1920, 1080}, kAspect21By9}, kAutomatic), (Size{1920, 804}));
}

// 3440x1440 counts as its 2560x1440 box, which gives 2. 7680x4320 would need 6 but stops at 3.
TEST(Resolution, TheAutomaticDrawScaleCoversThe16By9Box) {
  const std::pair<Size, int> cases[] = {{{1366, 768}, 1},  {{1600, 900}, 2},  {{3440, 1440}, 2},
                                        {{1280, 1024}, 1}, {{3840, 2160}, 3}, {{7680, 4320}, 3}};
  for (const auto& [size, scale] : cases) EXPECT_EQ(AutoDrawScale(size), scale) << size.width;
}

TEST(Resolution, AnAspectHasTheNearestNameOrItsNumber) {
  EXPECT_EQ(AspectText(2.35), "21:9");
  EXPECT_EQ(AspectText(1.6), "16:10");
  EXPECT_EQ(AspectText(2), "2.00:1");
}

TEST(Machine, ThePrimaryDisplayComesFirstAndNothingIsListedTwice) {
  Machine machine{{MonitorOf({1920, 1080}, "left"), MonitorOf({1280, 1024}, "main"), MonitorOf({1920, 1080}, "right")},
                  {{"first", 0x1002, 0xAB}, {"twin", 0x1002, 0xAB}}};
  machine.monitors[1].primary = true;
  const auto named = [](const char* name) { return Field(&DisplayInfo::name, name); };
  const std::vector<DisplayInfo> displays = ListDisplays(machine);
  EXPECT_THAT(displays, ElementsAre(named("main"), named("left"), named("right")));
  EXPECT_EQ(displays[0].modes[2], (Size{1280, 1024}));
  EXPECT_EQ(displays[1].modes.size(), 4u);
  // The twin has the same pair of ids and is dropped; ids are padded to four hex digits.
  EXPECT_THAT(ListGpuAdapters(machine), ElementsAre(testing::FieldsAre("first", "1002:00AB")));
}

TEST(Machine, ThereIsAlwaysADisplayWithASize) {
  // One machine has no displays set and the other is the real one, so only general properties can
  // be checked.
  for (const Machine& machine : {Machine(), Machine::Detect()}) {
    const DisplayInfo display = ListDisplays(machine).at(0);
    EXPECT_TRUE(display.primary);
    EXPECT_GT(display.size.height, 0);
    EXPECT_GT(display.work_area.height, 0);
  }
}

TEST(Machine, AWindowMustFitTheDesktopWithItsFrame) {
  DisplayInfo display = MonitorOf({1920, 1080});
  EXPECT_THAT(WindowSizeChoices(display, Size{1000, 600}), ElementsAre(Size{1000, 600}, kGameFrame, Size{1600, 900}));
  // A 1600x900 window plus its frame no longer fits a work area of that size.
  display.work_area = {1600, 900};
  EXPECT_THAT(WindowSizeChoices(display), ElementsAre(kGameFrame));
}

}  // namespace
}  // namespace launcher
