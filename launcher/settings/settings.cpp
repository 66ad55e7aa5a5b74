/*
 * Loads the player's options from two files, fits them to the machine, and answers questions that
 * depend on both. Construction parses first and then corrects what the machine can't do.
 * Resolution, shape and allowed quality follow the current fields at each call, but window_sizes
 * is stored, so RefreshMonitorModes must follow a change of monitor.
 */
#include "launcher/settings/settings.h"

#include <algorithm>
#include <utility>

#include "base/whole_file.h"
#include "launcher/settings/options_reader.h"
#include "launcher/settings/options_writer.h"
#include "launcher/shell/product.h"

namespace launcher {
namespace {

constexpr char kGameConfigFileName[] = "sl2.toml";

// The game's own file supplies what the launcher has not written yet, as on a first start.
OptionMap ReadBothFiles(const std::filesystem::path& folder) {
  OptionMap map;
  ReadOptionsFile(folder / kGameConfigFileName, map);
  ReadOptionsFile(folder / kOptionsFileName, map);
  return map;
}

// Takes the choice just before the first one above the rate, which needs kFrameRateChoices in
// ascending order. If they were 30, 60 and 120, then 100 would give 60, and 20 the lowest, 30.
int OfferedFrameRateAtMost(int rate) {
  const auto above = std::ranges::upper_bound(kFrameRateChoices, rate);
  return above == kFrameRateChoices.begin() ? *above : *std::prev(above);
}

}  // namespace

// Members are initialised in declaration order, so displays must stay declared before primary_dpi,
// which reads it.
LauncherSettings::LauncherSettings(const std::filesystem::path& folder, const Machine& machine)
    : displays(ListDisplays(machine)),
      gpu_adapters(ListGpuAdapters(machine)),
      primary_dpi(displays.front().dpi),
      vulkan_present(machine.vulkanPresent),
      options_path(folder / kOptionsFileName) {
  OptionValues::operator=(ParseOptions(ReadBothFiles(folder), primary_dpi));
  window_sizes = WindowSizeChoices(ChosenDisplay(), launcher_window);
  if (!vulkan_present) {
    gpu_backend = GpuBackend::D3d12;
    lumabridge = false;
  }
  // Comes last because it depends on the parsed window mode, size, monitor and scaling.
  launcher_upscaling_quality = AllowedQuality();
}

bool LauncherSettings::Write() const {
  return static_cast<bool>(base::WriteWholeFile(options_path, OptionsFileText(*this)));
}

// Assigns to the base part alone, so the displays, adapters and file path stay.
void LauncherSettings::SetDefaults() { OptionValues::operator=({}); }

std::size_t LauncherSettings::ChosenDisplayIndex() const {
  // monitor counts from 1. With two displays, 3 is clamped to 2 and gives index 1, and 0 gives
  // index 0.
  return static_cast<std::size_t>(std::clamp(monitor, 1, static_cast<int>(displays.size())) - 1);
}

Size LauncherSettings::Resolution() const {
  return window_mode == WindowMode::Window ? launcher_window : ChosenDisplay().size;
}

ImageShape LauncherSettings::Shape() const { return {Resolution(), EffectiveAspect(Resolution(), lumabridge_aspect)}; }

UpscalingQuality LauncherSettings::AllowedQuality() const {
  return AllowedUpscalingQuality(lumabridge_scaling, launcher_upscaling_quality, Shape());
}

void LauncherSettings::RefreshMonitorModes() {
  window_sizes = WindowSizeChoices(ChosenDisplay());
  sl2_frame_rate = OfferedFrameRateAtMost(sl2_frame_rate);
  if (std::ranges::count(window_sizes, launcher_window) == 0) launcher_window = kGameFrame;
}

InstrumentPart LauncherSettings::KeyboardPart() const {
  return DeviceListValue(gamepad_device_subtypes, kKeyboardDeviceKey);
}

const KeyBindingSet& LauncherSettings::KeyboardBindings() const {
  if (KeyboardIsDrums()) return drum_keys;
  return KeyboardSings() ? pad_keys : guitar_keys;
}

KeyBindingSet& LauncherSettings::KeyboardBindings() {
  // The object itself is not const in this overload, so removing the const that as_const added is
  // allowed.
  return const_cast<KeyBindingSet&>(std::as_const(*this).KeyboardBindings());
}

void LauncherSettings::ResetKeyboardKeys() {
  const OptionValues defaults;
  guitar_keys = defaults.guitar_keys;
  mnk_mouse = defaults.mnk_mouse;
  mnk_tap = defaults.mnk_tap;
  mnk_sensitivity = defaults.mnk_sensitivity;
}

void LauncherSettings::ResetDrumKeys() { drum_keys = DefaultDrumKeys(); }

std::optional<std::size_t> LauncherSettings::PadLayoutIndex() const {
  // Compares whole key sets, so a preset with one key changed no longer counts as that preset.
  const auto found = std::ranges::find(PadLayouts(), pad_keys, &PadLayout::keys);
  if (found == PadLayouts().end()) return std::nullopt;
  return found - PadLayouts().begin();
}

void LauncherSettings::ApplyPadLayout(std::size_t index) {
  if (index < PadLayouts().size()) pad_keys = PadLayouts()[index].keys;
}

}  // namespace launcher
