/*
 * Follows the options through their whole round trip: text is read into a map, turned into
 * OptionValues, brought within limits and written out again. Most tests hand a text to
 * Installation's Load and look for whole lines in what OptionsFileText or Write produces. Others
 * check that a second pass changes nothing, that a separate TOML parser agrees on the values, and
 * that a failed or corrupted input still leaves a usable file.
 */
#include <gmock/gmock.h>

#include <toml++/toml.h>
#include <limits>

#include "base/text.h"
#include "launcher/settings/options_reader.h"
#include "launcher/settings/options_writer.h"
#include "tests/launcher/settings/installation.h"
#include "tests/support/corruption.h"
#include "tests/support/failure_sweep.h"

namespace launcher {
namespace {

using testing::HasSubstr;
using testing::Not;

// The expected text lies in the source tree. Its lines are split and joined again with CRLF, the
// last one included, so the line ends come from here and not from the way the source file was
// checked out.
std::string DefaultFile() {
  const std::string expected = test::ReadFile(test::SourceFolder() / "tests/launcher/settings/default_options.toml");
  std::string text;
  for (const std::string_view line : base::SplitLines(expected)) text.append(line).append("\r\n");
  return text;
}

// Each of the lines is one of the file's; one that begins with "!" is a key that the file must not have.
void ExpectLines(const std::string& file, std::string_view lines) {
  for (const std::string_view line : base::SplitLines(lines)) {
    if (line.starts_with('!')) {
      // The line break in front ties the key to the start of a line, and " = " ends it, so a
      // longer key that merely contains this one does not count.
      EXPECT_THAT(file, Not(HasSubstr("\n" + std::string(line.substr(1)) + " = ")));
    } else {
      // Both ends are fixed: "window_height = 600" is not found inside "launcher_window_height =
      // 600", nor "monitor = 1" inside "monitor = 10".
      EXPECT_THAT(file, HasSubstr("\n" + std::string(line) + "\r\n"));
    }
  }
}

TEST(OptionsFile, AFirstStartWritesTheDefaults) {
  const Installation pc;
  ASSERT_TRUE(pc.Load().Write());
  EXPECT_EQ(pc.OptionsFile(), DefaultFile());
}

TEST(OptionsFile, EveryOptionSurvivesSavingAndLoading) {
  Installation pc;
  pc.machine.monitors.front().dpi = 144;
  // Both changes to the machine come before Load, which gets the displays' dpi from it.
  pc.machine.monitors.push_back(MonitorOf({3840, 2160}));
  LauncherSettings settings = pc.Load();
  // The cast assigns only the OptionValues part and leaves the rest of LauncherSettings as loaded.
  // A field not named in the list falls back to its default, so a new option needs a line here
  // with another value than its default to be tested.
  static_cast<OptionValues&>(settings) = {
      .monitor = 2,
      .window_mode = WindowMode::Exclusive,
      .launcher_window = {1920, 1080},
      .launcher_render_scale = 3,
      .sl2_frame_rate = 165,
      .launcher_any_frame_rate = true,
      .lumabridge = false,
      .gpu_backend = GpuBackend::Vulkan,
      .gpu_adapter = "1002:73BF",
      .anisotropic_override = Anisotropy::X2,
      .lumabridge_present_mode = PresentMode::Immediate,
      .lumabridge_antialiasing = Antialiasing::Fxaa,
      .lumabridge_aspect = 2.3889,
      .lumabridge_resolution_scale = 831,
      .launcher_upscaling_quality = UpscalingQuality::Performance,
      .lumabridge_sharpness = Sharpness::Low,
      .lumabridge_ao = AmbientOcclusion::Ultra,
      .game_choices = {0, 1, 2, 3, 3, 40, 0, 4, 2, 3},
      .debug_hotkeys = true,
      .audio_wasapi_exclusive = true,
      .audio_output_device = "Kopfhörer",
      .audio_channels = AudioChannels::Mono,
      .audio_volume = 0,
      .audio_mute_unfocused = true,
      .mnk_mode = true,
      .mnk_mouse = true,
      .mnk_tap = true,
      .mnk_sensitivity = 2.3f,
      .pad_keys = PadLayouts().back().keys,
      .gamepad_tap = true,
      .gamepad_remap = "a=b",
      .gamepad_device_remap = "pad:x=y",
      .gamepad_whammy_calibration = "pad=whammy",
      .gamepad_tilt_calibration = "pad=tilt",
      .gamepad_device_subtypes = "pad=8,keyboard=1",
      .usb_microphones = {{{"default", 2, -40}, {"Second", 8, 20}}},
      .launcher_language = Language::Italian,
      .launcher_check_updates = false,
      .launcher_beta_updates = true,
      .launcher_last_update_check = 5'000'000'000,
      .launcher_ui_fullscreen = false,
      .launcher_ui_maximized = true,
      .launcher_ui_width = 1300,
      .launcher_ui_height = 800,
  };
  for (bool& toggle : settings.game_toggles) toggle = !toggle;
  // An empty string is a value of its own: it must come back empty and not as the default key.
  settings.guitar_keys[Control::A] = "";
  // Two keys for one control, parted by a comma, the first with a modifier.
  settings.drum_keys[Control::Back] = "Shift+Tab,LMB";

  ASSERT_TRUE(settings.Write());
  // The file holds the window's size at the standard dpi, so at 144 dpi 1920 × 96 / 144 = 1280 and
  // 1080 × 96 / 144 = 720.
  ExpectLines(pc.OptionsFile(), "launcher_window_width = 1280\nlauncher_window_height = 720");
  const LauncherSettings loaded = pc.Load();
  EXPECT_TRUE(static_cast<const OptionValues&>(loaded) == settings);
  EXPECT_EQ(OptionsFileText(loaded), pc.OptionsFile());
}

// Each pair holds a text to read and the lines expected in what is written from it. A key missing
// from the text gets its default or a value that follows from the others.
TEST(OptionsFile, WhatIsReadComesOutWithinLimitsAndWithWhatFollowsFromIt) {
  // Some numbers worked through: 4294967416 is 2^32 + 120, so cutting it to 32 bits would give a
  // plausible 120, but the default 60 is expected. 1e300 becomes 2982616.176389, which is the
  // largest int divided by 720. A gain of -2.5 rounds away from zero to -3. The byte order mark is
  // skipped only at the start of the text; before the second line it spoils the key, and the
  // volume stays at 100.
  const std::pair<const char*, const char*> cases[] = {
      // Syntax
      {"\xEF\xBB\xBFmonitor = 2\n\xEF\xBB\xBF"
       "audio_volume = 5",
       "monitor = 2\naudio_volume = 100"},
      {"no equals sign\r\n\tmonitor=+3 screens # 4\r\nMonitor = 5", "monitor = 3"},
      {"[audio]\nvolume = 30\n[ ]\nmonitor = 2", "audio_volume = 30\nmonitor = 2"},
      {R"(audio_output_device = "A \"B #1\"" # note)", R"(audio_output_device = "A \"B #1\"")"},
      {R"(gpu_adapter = a"b\)", R"(gpu_adapter = "a\"b\\")"},
      {"mnk_mode = True\nlumabridge = 0\nsl2_fx_bloom = \"false\"",
       "mnk_mode = false\nlumabridge = true\nsl2_fx_bloom = false"},
      // Limits
      {"monitor = -4\naudio_volume = 99999999999999999999", "monitor = 1\naudio_volume = 200"},
      {"sl2_frame_rate = 144.4\nmnk_sensitivity = 1e999", "sl2_frame_rate = 144\nmnk_sensitivity = 10.00"},
      {"sl2_frame_rate = 4294967416\nmnk_sensitivity = 1e-999", "sl2_frame_rate = 60\nmnk_sensitivity = 0.01"},
      {"mnk_sensitivity = nan\nlumabridge_aspect = inf", "mnk_sensitivity = 1.00\nlumabridge_aspect = 0.0000"},
      {"lumabridge_resolution_scale = 1e300", "lumabridge_resolution_scale = 2982616.176389"},
      {"usb_microphone_1_gain = -2.5\nusb_microphone_2_gain = 1e30\nusb_microphone_2_channel = 9",
       "usb_microphone_1_gain = -3\nusb_microphone_2_gain = 20\nusb_microphone_2_channel = 8"},
      {"launcher_language = 2\nanisotropic_override = -1", "launcher_language = 0\nanisotropic_override = 3"},
      {"anisotropic_override = 1\naudio_output_device = default",
       "anisotropic_override = 0\naudio_output_device = \"\""},
      {"sl2_highway_scale = 85.0\nsl2_highway_length = 125x\nsl2_autoplay = ALL\nsl2_hit_window = wide",
       "sl2_highway_scale = 85\nsl2_highway_length = 100\nsl2_autoplay = \"none\"\nsl2_hit_window = \"wide\""},
      {"launcher_ui_width = 900\nlauncher_last_update_check = -5", "!launcher_ui_width\n!launcher_last_update_check"},
      // The window
      {"fullscreen_borderless_window = false", "fullscreen = true\nfullscreen_exclusive = true"},
      {"fullscreen_borderless_window = false\nfullscreen_exclusive = false", "fullscreen_exclusive = false"},
      {"fullscreen = false\nwindow_width = 0\nwindow_height = 9", "window_width = 1280\n!video_mode_width"},
      {"fullscreen = false\nwindow_width = 1000\nwindow_height = 600",
       "window_height = 600\nlauncher_window_width = 1000\nvideo_mode_width = 1920\nvideo_mode_height = 1080"},
      {"lumabridge_present_mode = immediate",
       "vulkan_allow_present_mode_immediate = true\nvblank_follows_display = false"},
      // The image
      {"lumabridge = false",
       "launcher_render_scale = \"auto\"\ndraw_resolution_scale_x = 2\ndraw_resolution_scale_y = 2"},
      {"draw_resolution_scale_x = 7\ndraw_resolution_scale_y = 7",
       "launcher_render_scale = 3\ndraw_resolution_scale_x = 1"},
      {"draw_resolution_scale_x = 2\ndraw_resolution_scale_y = 3", "launcher_render_scale = \"auto\""},
      {"lumabridge_aspect = 1.78",
       "sl2_ultrawide = false\npresent_letterbox = true\nlumabridge_fill_screen = false\nlumabridge_aspect = 0.0000"},
      {"lumabridge_aspect = 2.3889\nlumabridge_fill_screen = false", "lumabridge_fill_screen = false"},
      {"lumabridge_resolution_scale = 1.5\nlumabridge_sharpness = 0.5",
       "lumabridge_resolution_scale = 1.5\nlumabridge_sharpness = 0.6"},
      {"lumabridge_scaling = fsr\nlumabridge_resolution_scale = 2\nlauncher_upscaling_quality = performance",
       "launcher_upscaling_quality = \"quality\"\nlumabridge_resolution_scale = 1\nlumabridge_sharpness = 0.9"},
      {"lumabridge_scaling = nis\nlumabridge_sharpness = 0.375\nlauncher_upscaling_quality = native",
       "lumabridge_resolution_scale = 1.154167\nlumabridge_sharpness = 0.25"},
      // The keyboard
      {"keybind_a = N\nkeybind_b = O\nlauncher_guitar_keybind_a = M\nmnk_tap_target = x",
       "keybind_a = \"M\"\nkeybind_b = \"O\"\nmnk_tap_target = \"dpad_down\""},
      {"gamepad_device_subtypes = \"keyboard=8\"\nkeybind_a = N\nmnk_tap_target = x",
       "keybind_a = \"K\"\nlauncher_guitar_keybind_a = \"N\"\nmnk_tap_target = \"\""},
  };
  const Installation pc;
  for (const auto& [read, written] : cases) {
    SCOPED_TRACE(read);
    const std::string file = OptionsFileText(pc.Load(read));
    ExpectLines(file, written);
    // What was written is read once more and must give the same text, so rounding may not drift. A
    // scale of 831 / 720 is written as 1.154167, and 1.154167 × 720 = 831.0002 has to become 831
    // again.
    EXPECT_EQ(OptionsFileText(pc.Load(file)), file);
  }
}

// The choice is made key by key: monitor is in both files and the launcher's 2 wins over 3, while
// audio_volume is only in the game's file and is taken from there.
TEST(OptionsFile, TheGamesOwnFileSuppliesWhatTheLaunchersLacks) {
  const Installation pc;
  test::WriteFile(pc.folder / "sl2.toml", "monitor = 3\naudio_volume = 40\n");
  const LauncherSettings settings = pc.Load("monitor = 2");
  EXPECT_EQ(settings.monitor, 2);
  EXPECT_EQ(settings.audio_volume, 40);
}

// The text asks only for the Vulkan backend. Load must replace that and also turn off lumabridge,
// which the text does not mention.
TEST(OptionsFile, WithoutVulkanNothingThatNeedsItStaysOn) {
  Installation pc;
  pc.machine.vulkanPresent = false;
  ExpectLines(OptionsFileText(pc.Load("gpu_backend = vulkan")), "gpu_backend = \"d3d12\"\nlumabridge = false");
}

// At 192 dpi sizes double: 2000000000 becomes 4000000000, more than an int holds, so the width
// stops at the int's maximum. The height is scaled on its own, 720 to 1440.
TEST(OptionsFile, AHugeWindowSaturatesAtAHighDpi) {
  const OptionValues options = ParseOptions({{"window_width", "2000000000"}, {"window_height", "720"}}, 192);
  EXPECT_EQ(options.launcher_window, (Size{std::numeric_limits<int>::max(), 1440}));
}

TEST(OptionsFile, NoDeviceNameBreaksTheFile) {
  const std::string name = "A \"B #1\" \\u000A C:\\\r\nsl2_autoplay = \"all\"\t\x01\x7F\\";
  const Installation pc;
  LauncherSettings settings = pc.Load();
  settings.audio_output_device = settings.gamepad_device_subtypes = name;
  // The byte F3 followed by "n" is not valid UTF-8, which TOML requires, so writing it unchanged
  // would make the parse below fail.
  settings.usb_microphones[0].device = "Mikrof\xF3n";
  ASSERT_TRUE(settings.Write());

  const toml::table asTheGameReadsIt = toml::parse(pc.OptionsFile());
  EXPECT_EQ(asTheGameReadsIt["audio_output_device"].value<std::string>(), name);
  EXPECT_EQ(asTheGameReadsIt["gamepad_device_subtypes"].value<std::string>(), name);
  // The option hidden in the name must remain text within it, so the real one keeps its default.
  EXPECT_EQ(asTheGameReadsIt["sl2_autoplay"].value<std::string>(), "none");
  EXPECT_EQ(pc.Load().audio_output_device, name);
  EXPECT_EQ(pc.Load().gamepad_device_subtypes, name);
}

TEST(OptionsFile, AFailedSaveIsReportedAndLeavesTheOldFile) {
  // Loading is done outside `run`, so the old file is in place before anything may fail. Write has
  // to return false exactly when a failure was injected.
  test::SweepFileFailures([](test::FaultyRun& run) {
    const std::string old = "audio_volume = 40\n";
    const Installation pc;
    const LauncherSettings settings = pc.Load(old);
    bool written = false;
    run([&] { written = settings.Write(); });
    EXPECT_EQ(written, !run.Faulted());
    // The whole folder is compared, so the file holds either all of the new text or all of the
    // old, and no temporary file may stay beside it.
    EXPECT_EQ(test::ReadTree(pc.folder.Path()),
              (test::Tree{{"sl2_options.toml", written ? OptionsFileText(settings) : old}}));
  });
}

// Whatever was read, the game must be able to parse what is written from it.
CORRUPTION_ROW(OptionsFile, base::AsBytes(DefaultFile()),
               [settings = Installation().Load()](base::ByteSpan bytes) mutable {
                 // The map starts empty for each input, so no key of an earlier corrupted text is
                 // carried over.
                 OptionMap map;
                 ReadOptionsText(base::AsText(bytes), map);
                 // The captured settings are loaded once and reused; only their option part is
                 // replaced here.
                 static_cast<OptionValues&>(settings) = ParseOptions(map, platform::kStandardDpi);
                 // Text that the parser rejects fails the row, and so does text that yields no
                 // keys at all.
                 return !toml::parse(OptionsFileText(settings)).empty();
               })

}  // namespace
}  // namespace launcher
