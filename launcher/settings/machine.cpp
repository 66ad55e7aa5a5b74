/*
 * Turns what the platform layer reports about monitors and graphics cards into lists for the
 * settings. Machine::Detect gathers the raw data, and the List functions work on copies of it, so
 * the Machine stays unchanged. WindowSizeChoices then takes one display and works out the window
 * sizes for it.
 */
#include "launcher/settings/machine.h"

#include <fmt/format.h>

#include <algorithm>

namespace launcher {
namespace {

void SortAndDropRepeats(std::vector<Size>& sizes) {
  // std::unique drops only neighbouring repeats, so the sizes must be sorted first.
  std::ranges::sort(sizes);
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
}

bool FitsIn(Size inner, Size outer) { return inner.width <= outer.width && inner.height <= outer.height; }

DisplayInfo SubstituteDisplay() {
  DisplayInfo screen;
  screen.primary = true;
  // With no monitor reported, the whole primary screen also counts as its work area.
  screen.size = screen.work_area = platform::PrimaryScreenSize();
  return screen;
}

}  // namespace

Machine Machine::Detect() {
  return {platform::EnumerateMonitors(), platform::EnumerateGraphicsAdapters(), platform::VulkanLoaderPresent()};
}

std::vector<DisplayInfo> ListDisplays(const Machine& machine) {
  if (machine.monitors.empty()) return {SubstituteDisplay()};
  std::vector<DisplayInfo> displays = machine.monitors;
  // Stable, so the other displays keep the order in which they were reported.
  std::ranges::stable_partition(displays, &DisplayInfo::primary);
  for (DisplayInfo& display : displays) SortAndDropRepeats(display.modes);
  return displays;
}

std::vector<GpuAdapter> ListGpuAdapters(const Machine& machine) {
  std::vector<GpuAdapter> adapters;
  for (const platform::GraphicsAdapter& adapter : machine.adapters) {
    // Four hexadecimal digits each, padded with zeros. Of several cards with the same id, the
    // first one's name is kept.
    std::string id = fmt::format("{:04X}:{:04X}", adapter.vendor, adapter.device);
    if (std::ranges::count(adapters, id, &GpuAdapter::id) == 0) adapters.push_back({adapter.name, std::move(id)});
  }
  return adapters;
}

std::vector<Size> WindowSizeChoices(const DisplayInfo& display, std::optional<Size> current) {
  const Size frame = platform::WindowFrameSize(display.dpi);
  // The room left for a window's content. A work area of 1920x1040 with a frame of 16x39 leaves
  // 1904x1001, so a 1920x1080 mode is dropped.
  const Size largest{display.work_area.width - frame.width, display.work_area.height - frame.height};

  std::vector<Size> sizes = {kGameFrame};
  for (const Size mode : display.modes) {
    if (FitsIn(kGameFrame, mode) && FitsIn(mode, largest)) sizes.push_back(mode);
  }
  // Added without the test for fit, as the game's frame is, so the size in use stays on offer. One
  // with a zero or negative side is ignored.
  if (current && current->width > 0 && current->height > 0) sizes.push_back(*current);
  SortAndDropRepeats(sizes);
  return sizes;
}

}  // namespace launcher
