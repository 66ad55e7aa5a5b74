#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "launcher/settings/bindable_controls.h"
#include "launcher/settings/game_options.h"
#include "launcher/settings/resolution.h"
#include "launcher/texts/texts.h"

namespace launcher {

// The enumerators of each of these are in the order of the choices on the page.
enum class WindowMode { Exclusive, Borderless, Window };
enum class GpuBackend { D3d12, Vulkan };
enum class PresentMode { VSync, Immediate };
enum class Antialiasing { Smaa, Fxaa, Off };
enum class Sharpness { Off, Low, Medium, High };
enum class AmbientOcclusion { Original, Low, Medium, High, Ultra };
enum class AudioChannels { Automatic, Stereo, Mono };

// The numbers are those of the option anisotropic_override.
enum class Anisotropy { Off = 0, X2 = 2, X4 = 3, X8 = 4, X16 = 5 };

inline constexpr int kMaxVolume = 200;

struct MicrophoneOptions {
  static constexpr int kAllChannels = 0, kMaxChannel = 8;
  static constexpr int kMinGain = -40, kMaxGain = 20;

  std::string device;  // empty for none, "default" for the system's
  int channel = kAllChannels;
  int gain = 0;  // dB

  friend bool operator==(const MicrophoneOptions&, const MicrophoneOptions&) = default;
};

// Everything that the options file stores, with its default. A field is named after its key.
struct OptionValues {
  int monitor = 1;  // counted from 1; may lie beyond the displays that are connected now
  WindowMode window_mode = WindowMode::Borderless;
  Size launcher_window = kGameFrame;  // in physical pixels, where the file has 96-DPI units
  int launcher_render_scale = kAutomatic;
  int sl2_frame_rate = kFrameRateChoices.front();
  bool launcher_any_frame_rate = false;  // only carried from one file to the next

  bool lumabridge = true;
  GpuBackend gpu_backend = GpuBackend::D3d12;
  std::string gpu_adapter;  // a GpuAdapter::id; empty leaves the choice to the renderer
  Anisotropy anisotropic_override = Anisotropy::X16;
  PresentMode lumabridge_present_mode = PresentMode::VSync;
  Antialiasing lumabridge_antialiasing = Antialiasing::Smaa;
  double lumabridge_aspect = 0;                  // 0 for the screen's
  int lumabridge_resolution_scale = kAutomatic;  // in lines, where the file has a multiple of 720
  Scaling lumabridge_scaling = Scaling::Bilinear;
  UpscalingQuality launcher_upscaling_quality = UpscalingQuality::Quality;
  Sharpness lumabridge_sharpness = Sharpness::Off;
  AmbientOcclusion lumabridge_ao = AmbientOcclusion::Original;

  std::array<bool, game::kToggleCount> game_toggles = game::DefaultToggles();
  std::array<int, game::kChoiceCount> game_choices = game::DefaultChoices();  // indexes into Choice::choices
  bool debug_hotkeys = false;

  bool audio_wasapi_exclusive = false;
  std::string audio_output_device;  // empty for the system's default
  AudioChannels audio_channels = AudioChannels::Automatic;
  int audio_volume = 100;  // percent
  bool audio_mute_unfocused = false;

  bool mnk_mode = false;   // the keyboard and mouse play
  bool mnk_mouse = false;  // the mouse moves the camera
  bool mnk_tap = false;    // a fret key strums
  float mnk_sensitivity = 1;
  KeyBindingSet guitar_keys = DefaultGuitarKeys();
  KeyBindingSet drum_keys = DefaultDrumKeys();
  KeyBindingSet pad_keys = PadLayouts().front().keys;

  bool gamepad_tap = false;  // a fret button strums
  std::string gamepad_remap;
  std::string gamepad_device_remap;
  std::string gamepad_whammy_calibration;
  std::string gamepad_tilt_calibration;
  std::string gamepad_device_subtypes;
  std::array<MicrophoneOptions, 2> usb_microphones;

  Language launcher_language = Language::Automatic;
  bool launcher_check_updates = true;
  bool launcher_beta_updates = false;
  std::int64_t launcher_last_update_check = 0;  // Unix seconds; 0 for never
  bool launcher_ui_fullscreen = true;
  bool launcher_ui_maximized = false;
  int launcher_ui_width = 0;  // 0 while the launcher's window has no remembered size
  int launcher_ui_height = 0;

  friend bool operator==(const OptionValues&, const OptionValues&) = default;
};

}  // namespace launcher
