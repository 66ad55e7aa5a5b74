/*
 * Checks the rows that the settings pages offer, from their order and wording to what a step on
 * them does to the settings and the options file. Each test describes a machine and an options
 * file through Installation, loads settings from them, and then looks rows up by page and key.
 * Rows are built anew at every lookup, so a test steps one row and fetches another to see the
 * effect. A changed machine takes effect with the next Load, because the settings receive it when
 * they are constructed.
 */
#include "launcher/settings/category_rows.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <set>

#include "launcher/settings/categories.h"
#include "launcher/settings/options_writer.h"
#include "tests/launcher/settings/installation.h"

namespace launcher {
namespace {

using testing::ElementsAre;

std::vector<std::string> Labels(const OptionRow& row) {
  std::vector<std::string> labels;
  for (const RowChoice& choice : row.choices) labels.push_back(choice.label);
  return labels;
}

class CategoryRows : public testing::Test {
 protected:
  // The rows are bound to the fixture's settings: stepping one changes them, and rows fetched
  // earlier do not follow.
  std::vector<OptionRow> Rows(Page page) { return ShownCategory(page).Rows(settings); }

  OptionRow Row(Page page, std::string_view key) {
    for (OptionRow& row : Rows(page)) {
      if (row.key == key) return row;
    }
    // Throwing ends the test with the missing key in the message, where an empty row would fail
    // later and less clearly.
    throw std::runtime_error("no row " + std::string(key));
  }
  OptionRow Display(std::string_view key) { return Row(Page::SettingsDisplay, key); }
  OptionRow Graphics(std::string_view key) { return Row(Page::SettingsGraphics, key); }

  // "[Heading] key >indented_key"
  std::string Outline(Page page) {
    std::string outline;
    for (const OptionRow& row : Rows(page)) {
      // A heading is carried by the first row of its group, so it is printed just before that row.
      if (!row.heading.empty()) outline += " [" + row.heading + "]";
      outline += (row.indented ? " >" : " ") + row.key;
    }
    // Cuts the leading space. The page needs at least one row, as substr(1) throws on an empty
    // string.
    return outline.substr(1);
  }

  // Declared before settings, whose initializer loads from it.
  Installation pc;
  LauncherSettings settings = pc.Load();
};

TEST_F(CategoryRows, EachCategoryHasItsRowsInOrder) {
  const std::pair<Page, const char*> cases[] = {
      {Page::ModsHighway,
       "[Shape] sl2_highway_scale sl2_highway_length sl2_highway_perspective >sl2_highway_keep_speed"},
      {Page::ModsGameplay,
       "sl2_no_strum_limit sl2_infinite_front_end sl2_anti_ghosting sl2_overstrum_keeps_sustain sl2_chord_hopos "
       "sl2_hit_window sl2_sustain_leniency_ms sl2_strum_leniency_ms sl2_hopo_leniency_ms"},
      {Page::ModsSound, "sl2_guitar_fx_dpad sl2_mic_monitor sl2_guitar_fx"},
      {Page::ModsTools, "sl2_autoplay debug_hotkeys"},
      {Page::SettingsDisplay, "[Screen] monitor display >resolution format [Smoothness] fps vsync"},
      {Page::SettingsGraphics,
       "[Renderer] renderer gpu [Upscaling] scaling >internal [Image] aa sharpness anisotropic ambient_occlusion"},
      {Page::SettingsEffects,
       "sl2_fx_bloom sl2_fx_depth_of_field sl2_fx_color sl2_fx_grain sl2_fx_trails sl2_fx_low_fps "
       ">sl2_fx_depth_of_field_strength"},
      {Page::SettingsAudio, "audio_output audio_channels audio_volume audio_mute_unfocused audio_exclusive"},
      {Page::SettingsGame, "[Language] launcher_language [Starting the game] sl2_skip_intro [Other] sl2_menu_bars"},
  };
  // Compared as one string, so a row that is missing, extra, moved, or wrongly indented shows up
  // in the same failure message.
  for (const auto& [page, outline] : cases) EXPECT_EQ(Outline(page), outline);
}

TEST_F(CategoryRows, StageIsNotOfferedAndPacksIs) {
  std::vector<std::string> titles;
  for (const SettingsCategory& category : OfferedCategories(Page::ModsTools)) titles.push_back(Tr(category.title));
  EXPECT_THAT(titles, ElementsAre("Highway", "Gameplay", "Sound", "Tools", "Packs"));
  // A page that is not offered resolves to the first category of its tab.
  EXPECT_EQ(ShownCategory(Page::ModsStage).page, Page::ModsHighway);
}

// Stepping right through every row catches one that is bound to the wrong setting, or that its category's reset omits.
TEST_F(CategoryRows, EveryChoiceReachesTheFileAndComesBackAndItsCategoryResetsIt) {
  // With a single monitor the monitor row would have nothing to step to.
  pc.machine.monitors = {MonitorOf({3840, 2160}), MonitorOf({3440, 1440})};
  const std::string defaults = OptionsFileText(pc.Load());
  // One page stands for each tab; OfferedCategories gives the whole tab's categories.
  for (const Page tab : {Page::ModsHighway, Page::SettingsDisplay}) {
    for (const SettingsCategory& category : OfferedCategories(tab)) {
      // The starting files bring out rows that the defaults hide or lock. The empty one is used
      // for every category, the others just for the category they affect.
      for (const char* start : {"", "fullscreen = false", "lumabridge = false", "lumabridge_scaling = nis"}) {
        const bool ofDisplay = start == std::string_view("fullscreen = false");
        if (*start != '\0' && category.page != (ofDisplay ? Page::SettingsDisplay : Page::SettingsGraphics)) continue;
        settings = pc.Load(start);
        for (const OptionRow& listed : Rows(category.page)) {
          SCOPED_TRACE(listed.key + " after: " + start);
          // Each row starts from the same file, untouched by the steps on the row before it.
          settings = pc.Load(start);
          // Holds the text of every state so far. A row with four choices takes three steps and
          // must leave four different texts; a repeated one means that a choice did not reach the
          // file.
          std::set<std::string> files = {OptionsFileText(settings)};
          for (std::size_t step = 1; listed.Changeable() && step < listed.choices.size(); ++step) {
            // Fetched again at each step, because the reload below replaces the settings.
            OptionRow row = Row(category.page, listed.key);
            ASSERT_TRUE(row.Step(1));
            EXPECT_TRUE(files.insert(OptionsFileText(settings)).second);
            // Reading back its own text proves that the value survives the file, not just memory.
            settings = pc.Load(OptionsFileText(settings));
            EXPECT_EQ(Row(category.page, listed.key).ValueText(), row.ValueText());
          }
          // The reset must also undo the starting file, so the result is compared with the
          // defaults and not with the start.
          category.reset(settings);
          EXPECT_EQ(OptionsFileText(settings), defaults);
        }
      }
    }
  }
}

TEST_F(CategoryRows, AnOptionWithoutEffectIsLockedAndSaysWhy) {
  settings =
      pc.Load("sl2_fx_depth_of_field = false\nsl2_fx_depth_of_field_strength = 50\nsl2_highway_keep_speed = true");
  OptionRow strength = Row(Page::SettingsEffects, "sl2_fx_depth_of_field_strength");
  // A locked row refuses the step and still shows its stored value, with the reason in place of
  // its help.
  EXPECT_FALSE(strength.Step(1));
  EXPECT_EQ(strength.ValueText(), "50 %");
  EXPECT_EQ(strength.help, "Needs Depth of field");

  const OptionRow locked = Row(Page::ModsHighway, "sl2_highway_keep_speed");
  // The file says true, but at a perspective of 100 % the option has no effect and reads Off. The
  // stored value is kept, as the row turns On once the perspective changes.
  EXPECT_EQ(locked.ValueText(), "Off");
  EXPECT_EQ(locked.help, "Only when Highway perspective is not 100 %");
  Row(Page::ModsHighway, "sl2_highway_perspective").Step(-1);
  EXPECT_EQ(Row(Page::ModsHighway, "sl2_highway_keep_speed").ValueText(), "On");
}

TEST_F(CategoryRows, AValueWithoutANameShowsItsUnit) {
  // Kept in a variable because the span below only refers to it.
  const auto labels = Labels(Row(Page::ModsGameplay, "sl2_sustain_leniency_ms"));
  EXPECT_THAT(std::span(labels).first(2), ElementsAre("Off", "5 ms"));
  EXPECT_EQ(labels.back(), "200 ms");
  EXPECT_EQ(Row(Page::ModsGameplay, "sl2_hit_window").ValueText(), "Original (-100 / +100 ms)");
}

TEST_F(CategoryRows, TheDebugKeysRowNamesTheKeysThatControlsHaveTaken) {
  settings = pc.Load("debug_hotkeys = true\nmnk_mode = true\nkeybind_rstick_up = \"Shift+F3, F5\"\nkeybind_start = F4");
  // Shift+F3 is reported by its key alone. F5 is bound too and is not named.
  EXPECT_EQ(Row(Page::ModsTools, "debug_hotkeys").help,
            "These press a control and open nothing: F3 (Camera up), F4 (Start)");
  // With the keyboard mode off the bindings take no keys, so the usual help returns.
  settings.mnk_mode = false;
  EXPECT_EQ(Row(Page::ModsTools, "debug_hotkeys").help, Tr(Text::DebugKeysHelp));
}

TEST_F(CategoryRows, AnotherMonitorDropsAWindowThatDoesNotFitIt) {
  // The second monitor has no name and is listed as Monitor. Its work area is 1920 × 1040, too low
  // for the window of 1080 lines in the file.
  pc.machine.monitors = {MonitorOf({2560, 1440}), MonitorOf({1920, 1080}, "")};
  settings = pc.Load("window_width = 1920\nwindow_height = 1080");
  EXPECT_THAT(Labels(Display("monitor")), ElementsAre("1: Desk — 2560 × 1440", "2: Monitor — 1920 × 1080"));
  Display("monitor").Step(1);
  // The row shows the monitor's size in full screen. The window size becomes visible after the
  // next step, and it has fallen back to the game's own frame.
  EXPECT_EQ(Display("resolution").ValueText(), "The monitor's (1920 × 1080)");
  Display("display").Step(1);
  EXPECT_EQ(Display("resolution").ValueText(), "1280 × 720");
  EXPECT_EQ(settings.Resolution(), kGameFrame);
}

TEST_F(CategoryRows, TheImageFormatsSayWhereTheBarsGo) {
  settings.lumabridge = false;
  EXPECT_TRUE(Display("format").disabled);
  EXPECT_EQ(Display("format").ValueText(), "16:9");

  pc.machine = PcWith({3440, 1440});
  settings = pc.Load();
  // The final true is the choice's fourth field; a mismatch in any field fails the test.
  const auto choice = [](auto... texts) { return testing::FieldsAre(texts..., true); };
  EXPECT_THAT(Display("format").choices,
              ElementsAre(choice("16:9", "Bars at the sides.", ""), choice("21:9", "Fills the screen.", "Your screen"),
                          choice("32:9", "Bars above and below.", "")));
  EXPECT_EQ(Display("format").selected, 1);

  // 3.5556 is 32:9. Without lumabridge that format is not offered, and the row settles on 21:9.
  settings = pc.Load("lumabridge = false\nlumabridge_aspect = 3.5556");
  EXPECT_THAT(Labels(Display("format")), ElementsAre("16:9", "21:9"));
  EXPECT_EQ(Display("format").ValueText(), "21:9");
}

TEST_F(CategoryRows, TheFrameRateWarnsWhenVSyncHoldsItBack) {
  settings.sl2_frame_rate = 120;
  EXPECT_EQ(Display("fps").help, "With V-Sync on, the monitor's 60 Hz. Turn V-Sync off for this rate.");
  // 119 Hz is close enough to 120 for the warning to go, so a rate reported slightly low does not
  // raise it.
  settings.displays[0].refresh_rate = 119;
  EXPECT_EQ(Display("fps").help, "Frames per second limit.");
}

TEST_F(CategoryRows, AnUpscalerSetsTheResolutionAndBringsItsSharpness) {
  settings.launcher_upscaling_quality = UpscalingQuality::Balanced;
  // Turning the upscaler on replaces Balanced with Quality and sets a medium sharpness. On 1920 ×
  // 1080, Quality draws at 1/1.5, which is 1280 × 720, and the first choice at 1/1.3, which rounds
  // to 1477 × 831.
  Graphics("scaling").Step(1);
  EXPECT_EQ(settings.lumabridge_sharpness, Sharpness::Medium);
  EXPECT_EQ(Graphics("quality").ValueText(), "Quality");
  EXPECT_EQ(Graphics("quality").choices[0].help, "Drawn at 1477 × 831");
  EXPECT_EQ(Graphics("internal").ValueText(), "1280 × 720");
  Graphics("scaling").Step(-1);
  EXPECT_EQ(settings.lumabridge_sharpness, Sharpness::Off);

  // A sharpness that was already chosen survives the upscaler going on and off; the one it brought
  // along above was removed with it.
  settings.lumabridge_sharpness = Sharpness::High;
  Graphics("scaling").Step(1);
  Graphics("scaling").Step(-1);
  EXPECT_EQ(settings.lumabridge_sharpness, Sharpness::High);
}

TEST_F(CategoryRows, AnInternalResolutionThatIsNoLongerOfferedBecomesAutomatic) {
  pc.machine = PcWith({2560, 1440});
  // Scale 2 of 1280 × 720 is 2560 × 1440, the size that Automatic already gives on this screen. It
  // has no entry of its own, so the setting moves to Automatic.
  settings = pc.Load("lumabridge_resolution_scale = 2");
  EXPECT_THAT(Labels(Graphics("internal")),
              ElementsAre("Automatic (2560 × 1440)", "1280 × 720 (original)", "1600 × 900", "1920 × 1080"));
  EXPECT_EQ(settings.lumabridge_resolution_scale, kAutomatic);
}

TEST_F(CategoryRows, WithoutVulkanOnlyXenosOnDirectXRemains) {
  pc.machine.vulkanPresent = false;
  // Loaded again so that the settings know the machine without Vulkan.
  settings = pc.Load();
  ShownCategory(Page::SettingsGraphics).reset(settings);
  EXPECT_EQ(Outline(Page::SettingsGraphics),
            "[Renderer] renderer >api gpu [Image] internal anisotropic ambient_occlusion");
  for (const char* key : {"renderer", "api", "ambient_occlusion"}) EXPECT_FALSE(Graphics(key).Changeable()) << key;
  // The screen is 1.5 times the game's 720 lines, and the automatic scale here is the whole number
  // above, 2.
  EXPECT_EQ(Graphics("internal").ValueText(), "Automatic (2560 × 1440 (2×))");
}

TEST_F(CategoryRows, ADeviceThatIsGoneStaysChosenUntilAnotherIs) {
  settings.gpu_adapter = "1002:73BF";
  // The list keeps an entry for the chosen adapter although the machine has another one. After a
  // step nothing refers to it and it disappears.
  EXPECT_EQ(Graphics("gpu").ValueText(), "1002:73BF (not connected)");
  Graphics("gpu").Step(1);
  EXPECT_THAT(Labels(Graphics("gpu")), ElementsAre("Automatic", "Fast card"));

  settings.audio_output_device = "Headset";
  RowBuilder rows(settings);
  // The device list is handed in, so the result does not depend on the sound devices of the
  // machine running the test.
  BuildAudioRowsFor(rows, std::vector<std::string>{"Speakers"});
  EXPECT_THAT(Labels(rows.Take().front()), ElementsAre("Windows default", "Speakers", "Headset (not connected)"));
}

TEST_F(CategoryRows, AVolumeShowsAtItsNearestStep) {
  // 94 is nearer to 90 than to 100; 95 lies halfway and goes up.
  for (const auto& [volume, shown] : {std::pair{94, "90 %"}, {95, "100 %"}}) {
    settings.audio_volume = volume;
    EXPECT_EQ(Row(Page::SettingsAudio, "audio_volume").ValueText(), shown);
  }
}

}  // namespace
}  // namespace launcher
