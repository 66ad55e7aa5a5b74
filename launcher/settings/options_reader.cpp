/*
 * Turns the map of keys and raw texts into typed options. ParseOptions starts from a default
 * OptionValues, and one function for each group of options overwrites the fields for which the map
 * has something usable. The small Read overloads take the current value as their fallback, so they
 * rely on the field still holding its default. The groups touch separate fields and can run in any
 * order, but inside the graphics and keyboard groups the order of the reads counts.
 */
#include "launcher/settings/options_reader.h"

#include <algorithm>
#include <cmath>

#include "launcher/settings/option_spellings.h"

namespace launcher {
namespace {

constexpr double kMinMouseSensitivity = 0.01;
constexpr double kMaxMouseSensitivity = 10;

// Each of these leaves the value as it is, at its default, unless the map has a better one.

void Read(const OptionMap& map, std::string_view key, bool& value) { value = OptionBool(map, key, value); }

void Read(const OptionMap& map, std::string_view key, int& value) { value = OptionInt(map, key, value); }

// A number outside the limits moves to the nearer one and does not fall back to the default: an
// audio_volume of 250 becomes 200.
void Read(const OptionMap& map, std::string_view key, int& value, int least, int most) {
  value = std::clamp(OptionInt(map, key, value), least, most);
}

// A key that is present but empty does replace the default, which is how a cleared key binding or
// device stays cleared. Only a missing key leaves the value alone, hence the test with contains.
void Read(const OptionMap& map, std::string_view key, std::string& value) {
  if (map.contains(key)) value = OptionUnescaped(map, key);
}

// The word must match exactly. A missing key gives an empty text, which is in none of the word
// lists, so it keeps the value just as an unknown word does.
template <typename Enum, std::size_t Count>
void Read(const OptionMap& map, std::string_view key, Enum& value, const spelling::Words<Enum, Count>& words) {
  value = words.Find(OptionText(map, key)).value_or(value);
}

void Read(const OptionMap& map, std::string_view prefix, KeyBindingSet& keys) {
  for (const Control control : kControls) Read(map, std::string(prefix).append(ControlKey(control)), keys[control]);
}

// A missing key and an empty text count the same here, unlike in the string overload of Read.
bool HasValue(const OptionMap& map, std::string_view key) { return !OptionText(map, key).empty(); }

// fullscreen = false decides alone. Otherwise fullscreen_exclusive wins over
// fullscreen_borderless_window, which says the opposite and is asked only when the first has no
// value: a lone fullscreen_borderless_window = false gives Exclusive.
WindowMode ReadWindowMode(const OptionMap& map) {
  if (!OptionBool(map, "fullscreen", true)) return WindowMode::Window;
  bool exclusive = false;
  if (HasValue(map, "fullscreen_exclusive")) {
    exclusive = OptionBool(map, "fullscreen_exclusive", false);
  } else if (HasValue(map, "fullscreen_borderless_window")) {
    exclusive = !OptionBool(map, "fullscreen_borderless_window", false);
  }
  return exclusive ? WindowMode::Exclusive : WindowMode::Borderless;
}

void ReadDisplay(const OptionMap& map, int dpi, OptionValues& options) {
  options.monitor = std::max(OptionInt(map, "monitor", 1), 1);
  options.window_mode = ReadWindowMode(map);

  // The launcher's own keys come first, because window_width and window_height are written only in
  // window mode. Each dimension falls back separately, but unless both end up positive the default
  // size stays.
  const Size window{OptionInt(map, "launcher_window_width", OptionInt(map, "window_width", 0)),
                    OptionInt(map, "launcher_window_height", OptionInt(map, "window_height", 0))};
  if (window.width > 0 && window.height > 0) options.launcher_window = ConvertDpi(window, platform::kStandardDpi, dpi);

  // Without fill_screen the aspect is 16:9 whatever lumabridge_aspect says; the writer stores 0
  // there in that case. A negative aspect becomes 0, the screen's.
  const bool fillsScreen = OptionBool(map, "lumabridge_fill_screen", true);
  options.lumabridge_aspect = fillsScreen ? std::max(0.0, OptionDouble(map, "lumabridge_aspect", 0)) : kAspect16By9;

  const int rate = RoundToInt(OptionDouble(map, "sl2_frame_rate", 0));
  if (std::ranges::count(kFrameRateChoices, rate) > 0) options.sl2_frame_rate = rate;
  Read(map, "launcher_any_frame_rate", options.launcher_any_frame_rate);
  Read(map, "lumabridge_present_mode", options.lumabridge_present_mode, spelling::kPresentModes);
}

int ReadRenderScale(const OptionMap& map) {
  // The word is tested before the number, since "auto" read as a number could fall through to the
  // draw scales below. The writer puts the computed scale there, and the automatic choice would
  // come back as a fixed one.
  if (OptionText(map, "launcher_render_scale") == spelling::kAutomaticScale) return kAutomatic;
  int scale = OptionInt(map, "launcher_render_scale", kAutomatic);
  if (scale < 1) {
    // Without a usable choice of the launcher's, the scale in effect is taken, but only if both
    // axes agree: 2 and 2 give 2, while 2 and 3 give automatic.
    const int x = OptionInt(map, "draw_resolution_scale_x", kAutomatic);
    scale = x == OptionInt(map, "draw_resolution_scale_y", kAutomatic) ? x : kAutomatic;
  }
  return std::clamp(scale, kAutomatic, kMaxDrawScale);
}

Sharpness ReadSharpness(const OptionMap& map, Scaling filter) {
  const double value = OptionDouble(map, "lumabridge_sharpness", -1);
  // A negative value asks for the filter's own default.
  if (value < 0) return filter == Scaling::Bilinear ? Sharpness::Off : Sharpness::Medium;
  const auto levels = spelling::SharpnessValues(filter);
  // Picks the level nearest to the number, on the filter's own scale: 0.6 is Medium for nis
  // (levels 0, 0.25, 0.5, 0.8) but Low for fsr (0, 0.5, 0.9, 1). A tie goes to the lower level.
  // The position becomes the enumerator, so both must keep the same order.
  const auto nearest = std::ranges::min_element(levels, {}, [&](double level) { return std::abs(level - value); });
  return static_cast<Sharpness>(nearest - levels.begin());
}

// The enumeration has no member for 1, so that value is turned into Off before the cast. Numbers
// above 5 become X16, negative ones X4, and a missing key gives X16.
Anisotropy ReadAnisotropy(const OptionMap& map) {
  constexpr int kSingleSample = 1;
  constexpr int kMost = static_cast<int>(Anisotropy::X16);
  const int value = OptionInt(map, "anisotropic_override", kMost);
  if (value < 0) return Anisotropy::X4;
  return value == kSingleSample ? Anisotropy::Off : static_cast<Anisotropy>(std::min(value, kMost));
}

void ReadGraphics(const OptionMap& map, OptionValues& options) {
  Read(map, "lumabridge", options.lumabridge);
  Read(map, "gpu_backend", options.gpu_backend, spelling::kGpuBackends);
  Read(map, "gpu_adapter", options.gpu_adapter);
  Read(map, "lumabridge_antialiasing", options.lumabridge_antialiasing, spelling::kAntialiasing);
  Read(map, "lumabridge_ao", options.lumabridge_ao, spelling::kAmbientOcclusion);
  Read(map, "lumabridge_scaling", options.lumabridge_scaling, spelling::kScalings);
  Read(map, "launcher_upscaling_quality", options.launcher_upscaling_quality, spelling::kQualities);
  // Must come after lumabridge_scaling has been read, because the filter decides what the number
  // means. The test for Bilinear below depends on it too.
  options.lumabridge_sharpness = ReadSharpness(map, options.lumabridge_scaling);
  options.anisotropic_override = ReadAnisotropy(map);
  options.launcher_render_scale = ReadRenderScale(map);

  // With an upscaler the scale in the file follows from the quality, and is no choice of the player's.
  if (options.lumabridge_scaling == Scaling::Bilinear) {
    const double scale = OptionDouble(map, "lumabridge_resolution_scale", 0);
    options.lumabridge_resolution_scale = std::max(RoundToInt(scale * kGameFrame.height), kAutomatic);
  }
}

int ReadChoice(const OptionMap& map, const game::Choice& choice) {
  const std::string_view text = OptionText(map, choice.key);
  const std::optional<double> number = WholeNumber(text);
  // Numbers are compared by value, so "2.0" in the file finds the choice "2". The check of number
  // is needed because two words both give an empty optional, and those compare equal: any word
  // would then match the first choice that is a word.
  const auto found = std::ranges::find_if(choice.choices, [&](std::string_view value) {
    return value == text || (number && WholeNumber(value) == number);
  });
  return found == choice.choices.end() ? choice.DefaultIndex() : static_cast<int>(found - choice.choices.begin());
}

void ReadGameOptions(const OptionMap& map, OptionValues& options) {
  for (std::size_t i = 0; i < game::kToggleCount; ++i) Read(map, game::kToggles[i].key, options.game_toggles[i]);
  for (std::size_t i = 0; i < game::kChoiceCount; ++i) options.game_choices[i] = ReadChoice(map, game::kChoices[i]);
  Read(map, "debug_hotkeys", options.debug_hotkeys);
}

void ReadAudio(const OptionMap& map, OptionValues& options) {
  Read(map, "audio_wasapi_exclusive", options.audio_wasapi_exclusive);
  Read(map, "audio_output_device", options.audio_output_device);
  // Both spellings mean the system's device, and the rest of the launcher knows only the empty
  // one. For a microphone "default" is kept, since empty means none there.
  if (options.audio_output_device == "default") options.audio_output_device.clear();
  Read(map, "audio_channels", options.audio_channels, spelling::kAudioChannels);
  Read(map, "audio_volume", options.audio_volume, 0, kMaxVolume);
  Read(map, "audio_mute_unfocused", options.audio_mute_unfocused);
}

void ReadKeyboard(const OptionMap& map, OptionValues& options) {
  Read(map, "mnk_mode", options.mnk_mode);
  Read(map, "mnk_mouse", options.mnk_mouse);
  // Any target at all counts as on; the writer stores an empty text for off.
  options.mnk_tap = HasValue(map, "mnk_tap_target");
  const double sensitivity = OptionDouble(map, "mnk_sensitivity", options.mnk_sensitivity);
  options.mnk_sensitivity = static_cast<float>(std::clamp(sensitivity, kMinMouseSensitivity, kMaxMouseSensitivity));

  // The game's own keys are the guitar's, unless another part has taken their place and they were put aside.
  Read(map, "", options.guitar_keys);
  // Has to follow the read without a prefix, so that guitar keys that were put aside replace
  // another part's keys found under the game's names.
  Read(map, spelling::kGuitarKeysPrefix, options.guitar_keys);
  Read(map, spelling::kDrumKeysPrefix, options.drum_keys);
  Read(map, spelling::kPadKeysPrefix, options.pad_keys);
}

void ReadMicrophone(const OptionMap& map, const std::string& key, MicrophoneOptions& microphone) {
  Read(map, key, microphone.device);
  Read(map, key + "_channel", microphone.channel, MicrophoneOptions::kAllChannels, MicrophoneOptions::kMaxChannel);
  // The gain may be written with a fraction, so it is read as a real number and rounded before the
  // limits apply: -55.5 ends as -40.
  const int gain = RoundToInt(OptionDouble(map, key + "_gain", microphone.gain));
  microphone.gain = std::clamp(gain, MicrophoneOptions::kMinGain, MicrophoneOptions::kMaxGain);
}

void ReadControllers(const OptionMap& map, OptionValues& options) {
  options.gamepad_tap = HasValue(map, "gamepad_tap_target");
  Read(map, "gamepad_remap", options.gamepad_remap);
  Read(map, "gamepad_device_remap", options.gamepad_device_remap);
  Read(map, "gamepad_whammy_calibration", options.gamepad_whammy_calibration);
  Read(map, "gamepad_tilt_calibration", options.gamepad_tilt_calibration);
  Read(map, "gamepad_device_subtypes", options.gamepad_device_subtypes);
  for (std::size_t i = 0; i < options.usb_microphones.size(); ++i) {
    ReadMicrophone(map, std::string(spelling::kMicrophoneKeys[i]), options.usb_microphones[i]);
  }
}

void ReadLauncher(const OptionMap& map, OptionValues& options) {
  // The cast accepts any number, so the result counts only if kLanguages lists it; otherwise
  // Automatic stays.
  const auto language = static_cast<Language>(OptionInt(map, "launcher_language", 0));
  if (std::ranges::count(kLanguages, language) > 0) options.launcher_language = language;
  Read(map, "launcher_check_updates", options.launcher_check_updates);
  Read(map, "launcher_beta_updates", options.launcher_beta_updates);
  // Read as 64 bits, because Unix seconds outgrow a 32-bit int in 2038.
  options.launcher_last_update_check = LeadingInteger(OptionText(map, "launcher_last_update_check")).value_or(0);
  Read(map, "launcher_ui_fullscreen", options.launcher_ui_fullscreen);
  Read(map, "launcher_ui_maximized", options.launcher_ui_maximized);
  Read(map, "launcher_ui_width", options.launcher_ui_width);
  Read(map, "launcher_ui_height", options.launcher_ui_height);
}

}  // namespace

OptionValues ParseOptions(const OptionMap& map, int dpi) {
  OptionValues options;
  ReadDisplay(map, dpi, options);
  ReadGraphics(map, options);
  ReadGameOptions(map, options);
  ReadAudio(map, options);
  ReadKeyboard(map, options);
  ReadControllers(map, options);
  ReadLauncher(map, options);
  return options;
}

}  // namespace launcher
