/*
 * Finds the exact refresh rate of a monitor given by number. The monitors are listed with the
 * primary one first, the number picks one, and its device name is then matched against the sources
 * of the active display paths. The path's target holds the rate as a fraction, which a whole
 * number of hertz would round off. If a step finds nothing, the result is empty.
 */
#include "platform/refresh_rate.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// A monitor whose information can't be read keeps its place, with no name.
std::vector<MONITORINFOEXW> MonitorsWithThePrimaryFirst() {
  std::vector<MONITORINFOEXW> monitors;
  const auto add = [](HMONITOR monitor, HDC, LPRECT, LPARAM list) -> BOOL {
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    // The entry is cleared but still added, so the monitors after it keep their numbers.
    if (!GetMonitorInfoW(monitor, &info)) info = {};
    reinterpret_cast<std::vector<MONITORINFOEXW>*>(list)->push_back(info);
    return TRUE;
  };
  EnumDisplayMonitors(nullptr, nullptr, add, reinterpret_cast<LPARAM>(&monitors));
  // Stable, so the other monitors keep the order in which the system lists them.
  std::ranges::stable_partition(monitors, [](const auto& info) { return (info.dwFlags & MONITORINFOF_PRIMARY) != 0; });
  return monitors;
}

std::vector<DISPLAYCONFIG_PATH_INFO> ActivePaths() {
  UINT32 pathCount = 0, modeCount = 0;
  if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount) != ERROR_SUCCESS) return {};
  std::vector<DISPLAYCONFIG_PATH_INFO> paths(pathCount);
  std::vector<DISPLAYCONFIG_MODE_INFO> modes(modeCount);
  const LONG result =
      QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount, modes.data(), nullptr);
  // The query can return fewer paths than there was room for, and after a failure none of them
  // count.
  paths.resize(result == ERROR_SUCCESS ? pathCount : 0);
  return paths;
}

bool HasSource(const DISPLAYCONFIG_PATH_INFO& path, std::wstring_view deviceName) {
  DISPLAYCONFIG_SOURCE_DEVICE_NAME source{};
  source.header = {DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME, sizeof source, path.sourceInfo.adapterId,
                   path.sourceInfo.id};
  return DisplayConfigGetDeviceInfo(&source.header) == ERROR_SUCCESS && source.viewGdiDeviceName == deviceName;
}

}  // namespace

std::optional<double> MonitorRefreshRate(int monitor) {
  const std::vector<MONITORINFOEXW> monitors = MonitorsWithThePrimaryFirst();
  if (monitors.empty()) return std::nullopt;
  const MONITORINFOEXW& chosen =
      monitors[monitor >= 1 && std::cmp_less_equal(monitor, monitors.size()) ? monitor - 1 : 0];

  for (const DISPLAYCONFIG_PATH_INFO& path : ActivePaths()) {
    if (!HasSource(path, chosen.szDevice)) continue;
    const DISPLAYCONFIG_RATIONAL rate = path.targetInfo.refreshRate;
    // A denominator of 0 means that no rate is known, and dividing by it would give no usable
    // number.
    if (rate.Denominator == 0) return std::nullopt;
    // The cast comes before the division to keep the fraction: 60,000 / 1,001 gives about 59.94
    // and not 59.
    return static_cast<double>(rate.Numerator) / rate.Denominator;
  }
  return std::nullopt;
}

}  // namespace platform
