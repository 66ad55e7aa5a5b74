/*
 * Builds the audio rows of the settings, each bound to its field in rows.settings. BuildAudioRows
 * fetches the names of the playback devices through a short-lived cache and passes them to
 * BuildAudioRowsFor, which adds the rows in a fixed order and itself makes no SDL calls. The cache
 * lives in function statics without a lock, so it is meant for one thread.
 */
#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <memory>

#include "launcher/settings/category_rows.h"

namespace launcher {
namespace {

// Bounds how long a newly connected device can be missing from the list when the rows are built
// again.
constexpr Uint64 kDeviceListLifetimeMs = 2000;
constexpr int kVolumeStep = 10;

std::vector<std::string> ListPlaybackDevices() {
  // Starts SDL's audio on first use and leaves it running; if it cannot start, the list is simply
  // empty.
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && !SDL_InitSubSystem(SDL_INIT_AUDIO)) return {};
  int count = 0;
  const std::unique_ptr<SDL_AudioDeviceID, decltype(&SDL_free)> ids(SDL_GetAudioPlaybackDevices(&count), SDL_free);
  std::vector<std::string> names;
  for (const SDL_AudioDeviceID id : std::span(ids.get(), count)) {
    const char* name = SDL_GetAudioDeviceName(id);
    if (name != nullptr && *name != '\0') names.emplace_back(name);
  }
  return names;
}

// The first call always reads, as staleAt starts at 0. The reference stays valid, but a later call
// may replace the names behind it.
const std::vector<std::string>& RecentPlaybackDevices() {
  static std::vector<std::string> names;
  static Uint64 staleAt = 0;
  if (SDL_GetTicks() >= staleAt) {
    names = ListPlaybackDevices();
    staleAt = SDL_GetTicks() + kDeviceListLifetimeMs;
  }
  return names;
}

// The first offer stores an empty name, which stands for the default device.
void BuildOutputDeviceRow(RowBuilder& rows, std::span<const std::string> devices) {
  std::vector<Offer<std::string>> offers = {{"", {Tr(Text::OutputDeviceDefault)}}};
  for (const std::string& name : devices) offers.push_back({name, {name}});
  OptionRow& row =
      rows.Add("audio_output", Tr(Text::OutputDevice), Tr(Text::OutputDeviceHelp), Tr(Text::OutputDeviceInfo));
  BindDevices(row, rows.settings.audio_output_device, std::move(offers));
}

void BuildChannelsRow(RowBuilder& rows) {
  BindChoices(rows.Add("audio_channels", Tr(Text::Channels), {}, Tr(Text::ChannelsInfo)), rows.settings.audio_channels,
              {{AudioChannels::Automatic, {Tr(Text::ChannelsAutomatic), Tr(Text::ChannelsAutomaticHelp)}},
               {AudioChannels::Stereo, {Tr(Text::ChannelsStereo), Tr(Text::ChannelsStereoHelp)}},
               {AudioChannels::Mono, {Tr(Text::ChannelsMono), Tr(Text::ChannelsMonoHelp)}}});
}

// The selected index is the volume divided by the step, rounded to the nearest: 47 gives (47 + 5)
// / 10 = 5, the 50 % offer, and 44 gives 4. Clamping first keeps a value out of range from
// pointing outside the offers.
void BuildVolumeRow(RowBuilder& rows) {
  std::vector<Offer<int>> offers;
  for (int volume = 0; volume <= kMaxVolume; volume += kVolumeStep) {
    offers.push_back({volume, {std::to_string(volume) + " %"}});
  }
  OptionRow& row = rows.Add("audio_volume", Tr(Text::Volume), Tr(Text::VolumeHelp), Tr(Text::VolumeInfo));
  BindChoices(row, rows.settings.audio_volume, offers);
  // A volume from the file may lie between two steps.
  row.selected = (std::clamp(rows.settings.audio_volume, 0, kMaxVolume) + kVolumeStep / 2) / kVolumeStep;
}

}  // namespace

void BuildAudioRowsFor(RowBuilder& rows, std::span<const std::string> playbackDevices) {
  BuildOutputDeviceRow(rows, playbackDevices);
  BuildChannelsRow(rows);
  BuildVolumeRow(rows);
  BindSwitch(rows.Add("audio_mute_unfocused", Tr(Text::MuteInBackground), Tr(Text::MuteInBackgroundHelp),
                      Tr(Text::MuteInBackgroundInfo)),
             rows.settings.audio_mute_unfocused);
  BindSwitch(rows.Add("audio_exclusive", Tr(Text::LowLatencyAudio), Tr(Text::LowLatencyAudioHelp),
                      Tr(Text::LowLatencyAudioInfo)),
             rows.settings.audio_wasapi_exclusive);
}

void BuildAudioRows(RowBuilder& rows) { BuildAudioRowsFor(rows, RecentPlaybackDevices()); }

}  // namespace launcher
