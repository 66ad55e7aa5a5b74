#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "launcher/settings/device_list.h"
#include "launcher/settings/machine.h"
#include "launcher/settings/option_values.h"

namespace launcher {

// The player's options, with the facts about the machine that decide what can be chosen. It belongs to the UI thread;
// pages edit its fields and save at once.
struct LauncherSettings : OptionValues {
  // Reads sl2.toml and, over it, sl2_options.toml from the launcher's folder. A missing file or key gives defaults.
  explicit LauncherSettings(const std::filesystem::path& folder, const Machine& machine = Machine::Detect());

  // Replaces the options file as a whole, or else leaves it as it was.
  [[nodiscard]] bool Write() const;

  void SetDefaults();

  // The position of `monitor` in `displays`: the last one when that monitor is gone.
  [[nodiscard]] std::size_t ChosenDisplayIndex() const;
  [[nodiscard]] const DisplayInfo& ChosenDisplay() const { return displays[ChosenDisplayIndex()]; }
  // The size of the game's output: its window, or the chosen display.
  [[nodiscard]] Size Resolution() const;
  [[nodiscard]] ImageShape Shape() const;
  // launcher_upscaling_quality, or the nearest quality that the output offers.
  [[nodiscard]] UpscalingQuality AllowedQuality() const;
  // Brings the window size and the frame rate in line with a newly chosen monitor.
  void RefreshMonitorModes();

  [[nodiscard]] InstrumentPart KeyboardPart() const;
  [[nodiscard]] bool KeyboardIsDrums() const { return KeyboardPart() == InstrumentPart::Drums; }
  [[nodiscard]] bool KeyboardSings() const { return KeyboardPart() == InstrumentPart::Vocals; }
  // The key set of the part that the keyboard plays.
  [[nodiscard]] KeyBindingSet& KeyboardBindings();
  [[nodiscard]] const KeyBindingSet& KeyboardBindings() const;

  // The guitar's keys, with the mouse's options and strumming on a fret.
  void ResetKeyboardKeys();
  void ResetDrumKeys();
  // The preset among PadLayouts that pad_keys equals.
  [[nodiscard]] std::optional<std::size_t> PadLayoutIndex() const;
  // Does nothing for an index that is no preset's.
  void ApplyPadLayout(std::size_t index);

  std::vector<DisplayInfo> displays;  // never empty; the primary one first
  std::vector<GpuAdapter> gpu_adapters;
  std::vector<Size> window_sizes;  // those offered on the chosen display
  int primary_dpi = platform::kStandardDpi;
  bool vulkan_present = false;
  std::filesystem::path options_path;
};

}  // namespace launcher
