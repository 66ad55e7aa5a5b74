/*
 * Builds the display page: monitor, window mode, resolution, image format, frame rate and VSync,
 * then the Display group of the game options. Each helper adds one row and ties it to a field of
 * the settings that the builder carries. Which rows are disabled and what their help says is
 * worked out from the settings while building, so a choice that affects another row, such as the
 * window mode, shows there once the rows are built again.
 */
#include <algorithm>

#include "launcher/settings/category_rows.h"

namespace launcher {
namespace {

void BuildMonitorRow(RowBuilder& rows) {
  LauncherSettings& settings = rows.settings;
  OptionRow& row = rows.Add("monitor", Tr(Text::Monitor), Tr(Text::MonitorHelp));
  for (const DisplayInfo& display : settings.displays) {
    const std::string name = display.name.empty() ? Tr(Text::Monitor) : display.name;
    // The number is taken before the choice is added, so the first monitor reads "1: ".
    row.choices.push_back({std::to_string(row.choices.size() + 1) + ": " + name + " — " + SizeText(display.size)});
  }
  row.selected = static_cast<int>(settings.ChosenDisplayIndex());
  // The row counts from zero, the setting from one. The modes are refreshed after the setting
  // changes because they depend on the chosen monitor.
  row.on_choose = [&settings](int index) {
    settings.monitor = index + 1;
    settings.RefreshMonitorModes();
  };
}

void BuildDisplayModeRow(RowBuilder& rows) {
  BindChoices(rows.Add("display", Tr(Text::DisplayMode), Tr(Text::DisplayModeHelp)), rows.settings.window_mode,
              {{WindowMode::Exclusive, {Tr(Text::Fullscreen)}},
               {WindowMode::Borderless, {Tr(Text::Borderless)}},
               {WindowMode::Window, {Tr(Text::Window)}}});
}

void BuildResolutionRow(RowBuilder& rows) {
  LauncherSettings& settings = rows.settings;
  std::vector<Offer<Size>> offers;
  for (const Size size : settings.window_sizes) offers.push_back({size, {SizeText(size)}});

  OptionRow& row = rows.Add("resolution", Tr(Text::Resolution), Tr(Text::ResolutionWindowHelp));
  row.indented = true;
  BindChoices(row, settings.launcher_window, offers);
  // Outside window mode the monitor's size is shown in place of the window's; the stored window
  // size is left alone.
  if (settings.window_mode != WindowMode::Window) {
    row.Disable(Format(Text::MonitorsResolution, SizeText(settings.ChosenDisplay().size)));
    row.help = Tr(Text::FullscreenUsesMonitors);
    row.details = Tr(Text::ResolutionFullscreenHelp);
  }
}

// Ascending. Xenos can only fill the screen or keep the console's 16:9.
std::vector<double> OfferedAspects(const LauncherSettings& settings, double screen) {
  // The screen's own aspect goes in first, so that a near match is dropped in its favour and its
  // exact value stays in the list, where AspectChoice looks for it.
  std::vector<double> aspects = {screen};
  const auto offer = [&](double aspect) {
    const auto same = [&](double other) { return AspectMatches(aspect, other); };
    // Leaves out an unset or negative aspect and those that match one already listed.
    if (aspect > 0 && std::ranges::none_of(aspects, same)) aspects.push_back(aspect);
  };
  offer(kAspect16By9);
  if (settings.lumabridge) {
    // The stored aspect is offered as well, so a value outside the fixed ones keeps a choice of
    // its own.
    for (const double aspect : {kAspect21By9, kAspect32By9, settings.lumabridge_aspect}) offer(aspect);
  }
  std::ranges::sort(aspects);
  return aspects;
}

double CurrentAspect(const LauncherSettings& settings, double screen) {
  if (settings.lumabridge) return settings.Shape().aspect;
  // Without lumabridge the stored aspect only tells 16:9 from the rest: a stored 21:9 counts as
  // filling the screen.
  return AspectMatches(settings.lumabridge_aspect, kAspect16By9) ? kAspect16By9 : screen;
}

RowChoice AspectChoice(double aspect, double screen) {
  // Exact comparison works because the list carries the screen's value unchanged. A wider picture,
  // such as 21:9 on a 16:9 screen, gets bars above and below.
  if (aspect == screen) return {AspectText(aspect), Tr(Text::FillsTheScreen), Tr(Text::YourScreen)};
  return {AspectText(aspect), Tr(aspect > screen ? Text::BarsAboveAndBelow : Text::BarsAtTheSides)};
}

void BuildImageFormatRow(RowBuilder& rows) {
  LauncherSettings& settings = rows.settings;
  const double screen = EffectiveAspect(settings.Resolution());
  const std::vector<double> aspects = OfferedAspects(settings, screen);

  OptionRow& row = rows.Add("format", Tr(Text::ImageFormat), {}, Tr(Text::ImageFormatHelp));
  // Happens only without lumabridge on a 16:9 screen, since lumabridge adds 21:9 and 32:9. That is
  // why the label can be fixed.
  if (aspects.size() == 1) {
    row.Disable(AspectText(kAspect16By9));
    row.help = Tr(Text::ScreenAlready16By9);
    return;
  }
  const double current = CurrentAspect(settings, screen);
  for (const double aspect : aspects) {
    if (AspectMatches(current, aspect)) row.selected = static_cast<int>(row.choices.size());
    row.choices.push_back(AspectChoice(aspect, screen));
  }
  // The list is copied into the callback, which runs after this function's own has gone.
  row.on_choose = [&settings, aspects](int index) { settings.lumabridge_aspect = aspects.at(index); };
}

std::string FrameRateHelp(const LauncherSettings& settings) {
  // A 59.94 or 119.88 Hz mode reports one hertz less than its name.
  const int refreshRate = settings.ChosenDisplay().refresh_rate;
  // With VSync and 120 FPS chosen, a monitor reporting 60 gets the warning (61 < 120), while one
  // reporting 119 does not (120 < 120 is false).
  const bool heldBack =
      settings.lumabridge_present_mode == PresentMode::VSync && refreshRate + 1 < settings.sl2_frame_rate;
  return heldBack ? Format(Text::FrameRateAboveMonitor, refreshRate) : Tr(Text::FrameRateHelp);
}

void BuildFrameRateRow(RowBuilder& rows) {
  constexpr int kConsoleRate = 60;
  std::vector<Offer<int>> offers;
  for (const int rate : kFrameRateChoices) {
    // 60 itself carries no tag; only rates above it do.
    const char* tag = rate > kConsoleRate ? Tr(Text::Experimental) : "";
    offers.push_back({rate, {.label = std::to_string(rate) + " FPS", .tag = tag, .plain_tag = false}});
  }
  BindChoices(rows.Add("fps", Tr(Text::FrameRate), FrameRateHelp(rows.settings)), rows.settings.sl2_frame_rate, offers);
}

void BuildVSyncRow(RowBuilder& rows) {
  BindSwitch(rows.Add("vsync", Tr(Text::VSync), Tr(Text::VSyncHelp), Tr(Text::VSyncInfo)),
             rows.settings.lumabridge_present_mode, PresentMode::VSync, PresentMode::Immediate);
}

}  // namespace

void BuildDisplayRows(RowBuilder& rows) {
  rows.Heading(Text::SectionScreen);
  BuildMonitorRow(rows);
  BuildDisplayModeRow(rows);
  BuildResolutionRow(rows);
  BuildImageFormatRow(rows);
  rows.Heading(Text::SectionSmoothness);
  BuildFrameRateRow(rows);
  BuildVSyncRow(rows);
  // Options of the Display group, if the tables hold some, fall under the smoothness heading.
  BuildChoiceRows(rows, game::ToggleGroup::Display);
}

}  // namespace launcher
