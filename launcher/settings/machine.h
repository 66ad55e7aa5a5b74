#pragma once

#include <optional>
#include <string>
#include <vector>

#include "launcher/settings/resolution.h"
#include "platform/monitors.h"

namespace launcher {

using DisplayInfo = platform::Monitor;

struct GpuAdapter {
  std::string name;
  std::string id;  // vendor and device, "10DE:2782", as gpu_adapter stores it
};

// The hardware as the system reports it. A test describes its own.
struct Machine {
  std::vector<platform::Monitor> monitors;
  std::vector<platform::GraphicsAdapter> adapters;
  bool vulkanPresent = false;

  [[nodiscard]] static Machine Detect();
};

// Never empty. The primary display comes first, and each one's modes are sorted and distinct.
[[nodiscard]] std::vector<DisplayInfo> ListDisplays(const Machine& machine);
// Identical cards appear once, as the option cannot tell them apart.
[[nodiscard]] std::vector<GpuAdapter> ListGpuAdapters(const Machine& machine);

// In ascending order: the display's modes that fit its desktop as a window, the game's frame, and the current size.
[[nodiscard]] std::vector<Size> WindowSizeChoices(const DisplayInfo& display, std::optional<Size> current = {});

}  // namespace launcher
