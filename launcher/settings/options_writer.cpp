/*
 * Builds the whole text of the options file from the settings; saving it is left to the caller.
 * OptionsFileText hands one FileText to a function for each group, and each appends its lines in
 * turn. Keys and words come from the same tables that the reader uses, so a new spelling belongs
 * there and not here. Some lines store a choice for the launcher to read back, while others are
 * worked out from the settings, such as the draw scale or the present mode switches. Where the two
 * differ, a launcher_ key keeps the choice.
 */
#include "launcher/settings/options_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "launcher/settings/option_map.h"
#include "launcher/settings/option_spellings.h"

namespace launcher {
namespace {

constexpr std::string_view kHeader = R"(
# Stagelark 2 Launcher options ("Stagelark 2 Launcher.exe"): written whenever a
# setting changes. SL2Vessik.exe loads them at startup, after sl2.toml, without
# showing any window.
# Command line options (for example those of a Steam shortcut) win over these.
# monitor: 1 = primary, 2.. = the others (SDL order).
# launcher_*: launcher only. launcher_render_scale is the choice ("auto" or 1-3); the
# actual scale is draw_resolution_scale_x/y (with "auto", computed for the monitor or the
# window). launcher_window_*: the chosen window size, kept even when playing fullscreen
# (window_width/height are not written then: they are the console video mode).
# launcher_ui_*: the launcher's own window. launcher_language: its texts' language (1 English,
# 3 German, 4 French, 5 Spanish, 6 Italian; 0 = the Windows display language's).
)";

constexpr std::string_view kImageComment = R"(
# lumabridge_fill_screen: Lumabridge fills a screen or window that is not 16:9 (true), or keeps
# 16:9 with bars (false). lumabridge_aspect: with it, the image's aspect ratio (0 = the screen's;
# 2.3889 = 21:9, 3.5556 = 32:9, with bars where the screen differs). lumabridge_resolution_scale: its
# internal resolution, as a multiple of the game's frame height (2 = twice its lines); 0 = the screen's or
# the window's.
)";

constexpr std::string_view kScalingComment = R"(
# lumabridge_scaling: bilinear, fsr (AMD FSR 1) or nis (NVIDIA Image Scaling), when the internal
# resolution is lower than the screen's. lumabridge_sharpness: 0 to 1 (0 none), or -1 for the
# filter's default (bilinear none, fsr RCAS at 0.2 stops, nis 0.5); AMD CAS sharpens the bilinear image.
# launcher_upscaling_quality: the launcher's Quality row (native, ultra_quality, quality, balanced,
# performance, ultra_performance), which sets the internal resolution with fsr and nis.
)";

constexpr std::string_view kAntialiasingComment = "# lumabridge_antialiasing: smaa, fxaa or off.";

constexpr std::string_view kKeyboardComment = R"(
# Keyboard and mouse: mnk_mode plays with them; mnk_mouse moves the camera (the right stick) with the
# mouse, mnk_sensitivity its speed; keybind_*: each control's keys, comma-separated alternatives.
)";

constexpr std::string_view kSingingComment = R"(
# Singing: usb_microphone_1/2 are the recording devices of the game's two microphones ("default" = the
# system's, empty = none); usb_microphone_*_channel the channel each takes (0 = all mixed), *_gain its
# gain in dB;
# gamepad_device_subtypes (below) each controller's part.
)";

// The console's video mode when the window's own shape could not be one.
constexpr Size kFallbackVideoMode{1920, 1080};

// Collects the lines in the order of the calls, each ended by CR LF. Take moves the text out, so
// it comes last.
class FileText {
 public:
  // Trim drops the line breaks that the raw strings have at both ends. No "#" is added, so each
  // line of a block must bring its own, or it would be read as an option.
  void Comment(std::string_view block) {
    for (const std::string_view line : base::SplitLines(base::Trim(block))) text_.append(line).append("\r\n");
  }

  // A boolean, a whole number, or a real number that the caller has formatted.
  template <typename Value>
  void Bare(std::string_view key, const Value& value) {
    // No quotes or escapes are added: a bool comes out as true or false, and a string appears
    // exactly as given, so it must already be valid as a TOML value.
    text_ += fmt::format("{} = {}\r\n", key, value);
  }

  void Quoted(std::string_view key, std::string_view value) { Bare(key, QuotedOption(value)); }

  // Every control gets a line, even one without keys. If that line were left out, the reader would
  // keep the default binding and a cleared control would get its keys back.
  void Keys(std::string_view prefix, const KeyBindingSet& keys) {
    for (const Control control : kControls) Quoted(std::string(prefix).append(ControlKey(control)), keys[control]);
  }

  [[nodiscard]] std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// By more than 1 %.
bool DiffersFrom16By9(Size size) { return 100 * std::abs(9.0 * size.width - 16.0 * size.height) > 16.0 * size.height; }

bool KeepsConsoleAspect(const LauncherSettings& settings) {
  return AspectMatches(settings.lumabridge_aspect, kAspect16By9);
}

// "1.5" for 1080 lines.
std::string ScaleOfLines(int lines) {
  // Six decimals are enough to get the same line count back: 1000 lines give 1.388889, and times
  // 720 that rounds to 1000 again.
  std::string text = fmt::format("{:.6f}", static_cast<double>(std::max(lines, 0)) / kGameFrame.height);
  // The zeros go first and then a point left at the end: 1440 lines give "2.000000", then "2.",
  // then "2". The point also stops the erasing, so 0 lines give "0" and not an empty text.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return text;
}

void WriteWindow(FileText& file, const LauncherSettings& settings) {
  // The reverse of the conversion in the reader, which needs the same DPI to get the same size
  // back: 1920 pixels at 144 DPI are stored as 1280.
  const Size window = ConvertDpi(settings.launcher_window, settings.primary_dpi, platform::kStandardDpi);
  file.Bare("monitor", settings.monitor);
  file.Bare("fullscreen", settings.window_mode != WindowMode::Window);
  file.Bare("fullscreen_exclusive", settings.window_mode == WindowMode::Exclusive);
  if (settings.window_mode == WindowMode::Window) {
    file.Bare("window_width", window.width);
    file.Bare("window_height", window.height);
    // A window of 1920 x 1200 differs (100 * |17280 - 19200| = 192000, above 19200) and gets the
    // fallback mode. One of 1366 x 768 does not (600 against 12288), so its own size serves.
    if (DiffersFrom16By9(settings.launcher_window)) {
      file.Bare("video_mode_width", kFallbackVideoMode.width);
      file.Bare("video_mode_height", kFallbackVideoMode.height);
    }
  }
  file.Bare("launcher_window_width", window.width);
  file.Bare("launcher_window_height", window.height);
}

// Stores the choice and the scale in effect separately. With a choice of 3 and Lumabridge on,
// launcher_render_scale is 3 while both draw scales are 1, so the 3 is still there when Lumabridge
// is turned off. The choice must therefore be written before scale is overwritten.
void WriteDrawScale(FileText& file, const LauncherSettings& settings) {
  int scale = settings.launcher_render_scale;
  if (scale == kAutomatic) {
    file.Quoted("launcher_render_scale", spelling::kAutomaticScale);
    scale = AutoDrawScale(settings.Resolution());
  } else {
    file.Bare("launcher_render_scale", scale);
  }
  // Lumabridge has an internal resolution of its own.
  if (settings.lumabridge) scale = 1;
  file.Bare("resolution_scale", 1);
  file.Bare("draw_resolution_scale_x", scale);
  file.Bare("draw_resolution_scale_y", scale);
}

void WritePresentation(FileText& file, const LauncherSettings& settings) {
  const bool vsync = settings.lumabridge_present_mode == PresentMode::VSync;
  file.Quoted("gpu_backend", spelling::kGpuBackends[settings.gpu_backend]);
  file.Quoted("lumabridge_present_mode", spelling::kPresentModes[settings.lumabridge_present_mode]);
  // These four follow from the present mode and are not read back: vsync turns the first three off
  // and the last on, and immediate does the reverse.
  file.Bare("d3d12_allow_variable_refresh_rate_and_tearing", !vsync);
  file.Bare("vulkan_allow_present_mode_immediate", !vsync);
  file.Bare("vulkan_allow_present_mode_fifo_relaxed", !vsync);
  file.Bare("vblank_follows_display", vsync);
  // Written only when set, since a missing key reads as false.
  if (settings.launcher_any_frame_rate) file.Bare("launcher_any_frame_rate", true);
  file.Bare("sl2_frame_rate", settings.sl2_frame_rate);
  // The two are always opposites, because both come from the same test of the aspect.
  file.Bare("sl2_ultrawide", !KeepsConsoleAspect(settings));
  file.Bare("present_letterbox", KeepsConsoleAspect(settings));
}

void WriteGameOptions(FileText& file, const LauncherSettings& settings) {
  for (std::size_t i = 0; i < game::kToggleCount; ++i) file.Bare(game::kToggles[i].key, settings.game_toggles[i]);
  for (std::size_t i = 0; i < game::kChoiceCount; ++i) {
    const game::Choice& choice = game::kChoices[i];
    const std::string_view value = choice.choices[choice.Clamp(settings.game_choices[i])];
    // Words need quotes to be valid TOML, and numbers stay bare. The reader compares the text
    // without its quotes, so it finds the choice in either form.
    if (choice.HasWords()) {
      file.Quoted(choice.key, value);
    } else {
      file.Bare(choice.key, value);
    }
  }
}

void WriteAudio(FileText& file, const LauncherSettings& settings) {
  file.Bare("audio_wasapi_exclusive", settings.audio_wasapi_exclusive);
  file.Quoted("audio_output_device", settings.audio_output_device);
  file.Quoted("audio_channels", spelling::kAudioChannels[settings.audio_channels]);
  file.Bare("audio_volume", std::clamp(settings.audio_volume, 0, kMaxVolume));
  file.Bare("audio_mute_unfocused", settings.audio_mute_unfocused);
}

void WriteLumabridge(FileText& file, const LauncherSettings& settings) {
  const Scaling filter = settings.lumabridge_scaling;
  // One quality serves for both the line count and the stored word, so that the two agree even
  // where AllowedQuality differs from the setting.
  const UpscalingQuality quality = settings.AllowedQuality();
  const int lines =
      filter == Scaling::Bilinear ? settings.lumabridge_resolution_scale : UpscaledLines(settings.Shape(), quality);
  // For 16:9 the line lumabridge_fill_screen = false says it all, and the reader ignores the
  // aspect then, so 0 is stored.
  const double aspect = KeepsConsoleAspect(settings) ? 0 : std::max(0.0, settings.lumabridge_aspect);
  // The number depends on the filter: High is 1 for fsr but 0.8 for nis. The reader looks it up in
  // the same table, so the filter and the number must be written together.
  const double sharpness = spelling::SharpnessValues(filter)[static_cast<std::size_t>(settings.lumabridge_sharpness)];

  file.Bare("lumabridge", settings.lumabridge);
  file.Comment(kImageComment);
  file.Bare("lumabridge_fill_screen", !KeepsConsoleAspect(settings));
  // Formatted here because Bare would print a double with all its digits; 32:9 becomes 3.5556.
  file.Bare("lumabridge_aspect", fmt::format("{:.4f}", aspect));
  file.Bare("lumabridge_resolution_scale", ScaleOfLines(lines));
  file.Comment(kScalingComment);
  file.Quoted("lumabridge_scaling", spelling::kScalings[filter]);
  file.Bare("lumabridge_sharpness", fmt::format("{:g}", sharpness));
  file.Quoted("launcher_upscaling_quality", spelling::kQualities[quality]);
  file.Comment(kAntialiasingComment);
  file.Quoted("lumabridge_antialiasing", spelling::kAntialiasing[settings.lumabridge_antialiasing]);
  file.Quoted("lumabridge_ao", spelling::kAmbientOcclusion[settings.lumabridge_ao]);
}

// The control that a fret also presses: the strum bar's.
std::string_view TapTarget(bool strumsOnFret) { return strumsOnFret ? "dpad_down" : ""; }

void WriteKeyboard(FileText& file, const LauncherSettings& settings) {
  file.Comment(kKeyboardComment);
  file.Bare("mnk_mode", settings.mnk_mode);
  file.Bare("mnk_mouse", settings.mnk_mouse);
  // Drums have no strum bar, so the target is then empty whatever mnk_tap holds.
  file.Quoted("mnk_tap_target", TapTarget(settings.mnk_tap && !settings.KeyboardIsDrums()));
  file.Quoted("gamepad_tap_target", TapTarget(settings.gamepad_tap));
  file.Bare("mnk_sensitivity", fmt::format("{:.2f}", settings.mnk_sensitivity));
  // The names without a prefix are the ones the game reads, so they carry the bindings of the part
  // that the keyboard plays now. The drum and pad sets are also stored under their own prefixes,
  // whichever part is in use.
  file.Keys("", settings.KeyboardBindings());
  file.Keys(spelling::kDrumKeysPrefix, settings.drum_keys);
  file.Keys(spelling::kPadKeysPrefix, settings.pad_keys);
  // When another part holds the plain names, the guitar's keys need this second place; without it
  // the reader would take the other part's keys for the guitar's. When the guitar is played, the
  // plain names already hold them.
  if (settings.KeyboardPart() != InstrumentPart::Guitar) file.Keys(spelling::kGuitarKeysPrefix, settings.guitar_keys);
}

void WriteControllers(FileText& file, const LauncherSettings& settings) {
  file.Quoted("gamepad_remap", settings.gamepad_remap);
  file.Quoted("gamepad_device_remap", settings.gamepad_device_remap);
  file.Quoted("gamepad_whammy_calibration", settings.gamepad_whammy_calibration);
  file.Quoted("gamepad_tilt_calibration", settings.gamepad_tilt_calibration);
  file.Comment(kSingingComment);
  for (std::size_t i = 0; i < settings.usb_microphones.size(); ++i) {
    const std::string key(spelling::kMicrophoneKeys[i]);
    file.Quoted(key, settings.usb_microphones[i].device);
    file.Bare(key + "_channel", settings.usb_microphones[i].channel);
    file.Bare(key + "_gain", settings.usb_microphones[i].gain);
  }
  // Stays after the singing block, whose text refers to this key as "below".
  file.Quoted("gamepad_device_subtypes", settings.gamepad_device_subtypes);
}

void WriteLauncher(FileText& file, const LauncherSettings& settings) {
  // Stored as a number, which is what the reader looks for in kLanguages. The cast is needed
  // because fmt does not format a scoped enumeration by itself.
  file.Bare("launcher_language", static_cast<std::uint32_t>(settings.launcher_language));
  file.Bare("launcher_check_updates", settings.launcher_check_updates);
  file.Bare("launcher_beta_updates", settings.launcher_beta_updates);
  // A missing line reads back as 0, which stands for never.
  if (settings.launcher_last_update_check > 0) {
    file.Bare("launcher_last_update_check", settings.launcher_last_update_check);
  }
  file.Bare("launcher_ui_fullscreen", settings.launcher_ui_fullscreen);
  file.Bare("launcher_ui_maximized", settings.launcher_ui_maximized);
  // The size is stored as a pair or not at all; without it both read back as 0, which means no
  // remembered size.
  if (settings.launcher_ui_width > 0 && settings.launcher_ui_height > 0) {
    file.Bare("launcher_ui_width", settings.launcher_ui_width);
    file.Bare("launcher_ui_height", settings.launcher_ui_height);
  }
}

}  // namespace

// The order of the groups matters for a person reading the file and for the comments above their
// keys, but not for the reader, which looks keys up by name. No "[section]" line may be added in
// between, since the reader would put the section's name before every key that follows it.
std::string OptionsFileText(const LauncherSettings& settings) {
  FileText file;
  file.Comment(kHeader);
  WriteWindow(file, settings);
  WriteDrawScale(file, settings);
  WritePresentation(file, settings);
  WriteGameOptions(file, settings);
  WriteAudio(file, settings);
  file.Quoted("gpu_adapter", settings.gpu_adapter);
  file.Bare("debug_hotkeys", settings.debug_hotkeys);
  // The enumerators carry the file's own numbers, so X16 is written as 5 and their values must not
  // be renumbered.
  file.Bare("anisotropic_override", static_cast<int>(settings.anisotropic_override));
  WriteLumabridge(file, settings);
  WriteKeyboard(file, settings);
  WriteControllers(file, settings);
  WriteLauncher(file, settings);
  return file.Take();
}

}  // namespace launcher
