/*
 * Puts one category's options back to their defaults and leaves the rest as they are. Options held
 * in the game's toggle and choice tables take their defaults from those tables, picked by group;
 * the launcher's named fields take theirs from a freshly made OptionValues. A category with both
 * kinds of option calls both helpers. Display and Graphics finish with a step of their own once
 * the values are in place.
 */
#include "launcher/settings/resets.h"

namespace launcher {
namespace {

using game::ToggleGroup;

// Index i stands for the same option in the game's table and in the player's values, so both must
// keep the same order. A toggle stores its value, a choice the index of its default.
void ResetGroups(OptionValues& options, std::span<const ToggleGroup> groups) {
  for (std::size_t i = 0; i < game::kToggleCount; ++i) {
    if (game::InGroups(game::kToggles[i].group, groups)) options.game_toggles[i] = game::kToggles[i].defaultValue;
  }
  for (std::size_t i = 0; i < game::kChoiceCount; ++i) {
    if (game::InGroups(game::kChoices[i].group, groups)) options.game_choices[i] = game::kChoices[i].DefaultIndex();
  }
}

void ResetGroup(OptionValues& options, ToggleGroup group) { ResetGroups(options, {&group, 1}); }

// Takes pointers to members, so a call names just the fields to reset. The values come from a
// default-constructed OptionValues, so a default changed there needs no change here.
template <typename... Fields>
void ResetFields(OptionValues& options, Fields OptionValues::*... fields) {
  const OptionValues defaults;
  ((options.*fields = defaults.*fields), ...);
}

}  // namespace

void ResetHighway(LauncherSettings& settings) { ResetGroups(settings, game::kHighwayGroups); }

void ResetGameplay(LauncherSettings& settings) { ResetGroup(settings, ToggleGroup::Gameplay); }

void ResetStage(LauncherSettings& settings) { ResetGroups(settings, game::kStageGroups); }

void ResetSound(LauncherSettings& settings) { ResetGroup(settings, ToggleGroup::Sound); }

void ResetTools(LauncherSettings& settings) {
  ResetFields(settings, &OptionValues::debug_hotkeys);
  ResetGroup(settings, ToggleGroup::Tools);
}

void ResetDisplay(LauncherSettings& settings) {
  ResetFields(settings, &OptionValues::monitor, &OptionValues::window_mode, &OptionValues::launcher_window,
              &OptionValues::lumabridge_aspect, &OptionValues::sl2_frame_rate, &OptionValues::lumabridge_present_mode);
  ResetGroup(settings, ToggleGroup::Display);
  // Follows the reset of the monitor field, so it sees the default monitor and not the one chosen
  // before.
  settings.RefreshMonitorModes();
}

void ResetGraphics(LauncherSettings& settings) {
  ResetFields(settings, &OptionValues::lumabridge, &OptionValues::gpu_backend, &OptionValues::gpu_adapter,
              &OptionValues::lumabridge_resolution_scale, &OptionValues::launcher_render_scale,
              &OptionValues::lumabridge_antialiasing, &OptionValues::lumabridge_scaling,
              &OptionValues::launcher_upscaling_quality, &OptionValues::lumabridge_sharpness,
              &OptionValues::anisotropic_override, &OptionValues::lumabridge_ao);
  ResetGroup(settings, ToggleGroup::Graphics);
  // Has to come after ResetFields, which would overwrite it: without vulkan_present, lumabridge
  // ends up off whatever its default is.
  if (!settings.vulkan_present) settings.lumabridge = false;
}

void ResetEffects(LauncherSettings& settings) { ResetGroup(settings, ToggleGroup::Effects); }

void ResetAudio(LauncherSettings& settings) {
  ResetFields(settings, &OptionValues::audio_output_device, &OptionValues::audio_channels, &OptionValues::audio_volume,
              &OptionValues::audio_mute_unfocused, &OptionValues::audio_wasapi_exclusive);
}

void ResetGame(LauncherSettings& settings) {
  ResetFields(settings, &OptionValues::launcher_language);
  ResetGroups(settings, game::kGameGroups);
}

}  // namespace launcher
