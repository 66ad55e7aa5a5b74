/*
 * Describes the monitors, the size of the primary screen and of a window's frame, and the graphics
 * adapters. EnumerateMonitors first builds a map from device names to friendly names, then
 * collects the monitor handles and has Describe look each one up in the map. What can't be read is
 * left out or keeps its default, so callers get shorter lists or partial entries rather than
 * errors.
 */
#include "platform/monitors.h"

#include <dxgi.h>
#include <shellscalingapi.h>
#include <wrl/client.h>

#include <map>
#include <optional>

#include "platform/dynamic_library.h"
#include "platform/windows/win32.h"

namespace platform {
namespace {

using Microsoft::WRL::ComPtr;

// From a device name such as \\.\DISPLAY1 to the name that its monitor gives itself.
using FriendlyNames = std::map<std::wstring, std::string>;

// Request must be one of the DISPLAYCONFIG structures that begin with a `header`. Its type has to
// match `type`, as the system fills in the structure by the type and size given there.
template <typename Request>
std::optional<Request> AskDisplayConfig(DISPLAYCONFIG_DEVICE_INFO_TYPE type, LUID adapter, UINT32 id) {
  Request request{};
  request.header = {type, sizeof request, adapter, id};
  if (DisplayConfigGetDeviceInfo(&request.header) != ERROR_SUCCESS) return std::nullopt;
  return request;
}

FriendlyNames QueryFriendlyNames() {
  UINT32 pathCount = 0;
  UINT32 modeCount = 0;
  if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount) != ERROR_SUCCESS) return {};
  std::vector<DISPLAYCONFIG_PATH_INFO> paths(pathCount);
  std::vector<DISPLAYCONFIG_MODE_INFO> modes(modeCount);
  // The displays can change between asking for the sizes and this query. If the arrays have become
  // too small, it fails and the monitors go without friendly names; if fewer paths are left, the
  // count shrinks and the resize below drops the unused ones.
  const LONG result =
      QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount, modes.data(), nullptr);
  if (result != ERROR_SUCCESS) return {};
  paths.resize(pathCount);

  FriendlyNames names;
  for (const DISPLAYCONFIG_PATH_INFO& path : paths) {
    const auto source = AskDisplayConfig<DISPLAYCONFIG_SOURCE_DEVICE_NAME>(
        DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME, path.sourceInfo.adapterId, path.sourceInfo.id);
    const auto target = AskDisplayConfig<DISPLAYCONFIG_TARGET_DEVICE_NAME>(
        DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME, path.targetInfo.adapterId, path.targetInfo.id);
    if (source && target && target->monitorFriendlyDeviceName[0] != L'\0') {
      // Two monitors that mirror each other share one source, and the later path's name then
      // replaces the earlier one.
      names[source->viewGdiDeviceName] = win32::Narrow(target->monitorFriendlyDeviceName);
    }
  }
  return names;
}

std::vector<HMONITOR> MonitorHandles() {
  std::vector<HMONITOR> handles;
  const auto collect = [](HMONITOR handle, HDC, LPRECT, LPARAM list) -> BOOL {
    // The callback can't capture anything, so the vector comes in through the LPARAM. Returning
    // TRUE keeps the enumeration going.
    reinterpret_cast<std::vector<HMONITOR>*>(list)->push_back(handle);
    return TRUE;
  };
  EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&handles));
  return handles;
}

PixelSize SizeOf(const RECT& rect) { return {rect.right - rect.left, rect.bottom - rect.top}; }

PixelSize SizeOf(const DEVMODEW& mode) {
  return {static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight)};
}

std::optional<DEVMODEW> DisplayMode(const wchar_t* device, DWORD number) {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsW(device, number, &mode)) return std::nullopt;
  return mode;
}

// Empty when the monitor's information can't be read, for instance because it was unplugged after
// its handle was collected.
std::optional<Monitor> Describe(HMONITOR handle, const FriendlyNames& names) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(handle, &info)) return std::nullopt;

  Monitor monitor;
  if (const auto name = names.find(info.szDevice); name != names.end()) monitor.name = name->second;
  monitor.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  monitor.size = SizeOf(info.rcMonitor);
  monitor.work_area = SizeOf(info.rcWork);

  if (const auto current = DisplayMode(info.szDevice, ENUM_CURRENT_SETTINGS)) {
    // The rectangle above can be scaled when the process isn't aware of the monitor's DPI. The
    // current mode gives the real pixels and so replaces it where it can be read; the work area
    // keeps the rectangle's units.
    monitor.size = SizeOf(*current);
    // 0 and 1 stand for "the hardware's default".
    if (current->dmDisplayFrequency > 1) monitor.refresh_rate = static_cast<int>(current->dmDisplayFrequency);
  }
  // Modes are numbered from 0, and the first number without one ends the loop. Sizes can repeat,
  // as the same size is listed again for another refresh rate.
  for (DWORD number = 0; const auto mode = DisplayMode(info.szDevice, number); ++number) {
    if (mode->dmBitsPerPel == 32) monitor.modes.push_back(SizeOf(*mode));
  }

  UINT dpiX = 0;
  UINT dpiY = 0;
  // For a monitor's effective DPI both axes have the same value, so one is enough.
  if (SUCCEEDED(GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) monitor.dpi = static_cast<int>(dpiX);
  return monitor;
}

}  // namespace

std::vector<Monitor> EnumerateMonitors() {
  const FriendlyNames names = QueryFriendlyNames();
  std::vector<Monitor> monitors;
  for (const HMONITOR handle : MonitorHandles()) {
    if (auto monitor = Describe(handle, names)) monitors.push_back(std::move(*monitor));
  }
  return monitors;
}

PixelSize PrimaryScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

PixelSize WindowFrameSize(int dpi) {
  RECT frame{};
  // Starting from an empty rectangle, what comes back is the frame alone, reaching to both sides
  // of zero: from -8, -31 to 8, 8 gives 16 by 39.
  AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, static_cast<UINT>(dpi));
  return SizeOf(frame);
}

std::vector<GraphicsAdapter> EnumerateGraphicsAdapters() {
  ComPtr<IDXGIFactory1> factory;
  if (FAILED(CreateDXGIFactory1(IID_PPV_ARGS(&factory)))) return {};

  std::vector<GraphicsAdapter> adapters;
  ComPtr<IDXGIAdapter1> adapter;
  // An index past the last adapter fails and ends the loop. ReleaseAndGetAddressOf lets go of the
  // previous adapter before the pointer is overwritten.
  for (UINT index = 0; SUCCEEDED(factory->EnumAdapters1(index, adapter.ReleaseAndGetAddressOf())); ++index) {
    DXGI_ADAPTER_DESC1 description{};
    // Skips software renderers and adapters that can't be described, without ending the
    // enumeration.
    if (FAILED(adapter->GetDesc1(&description)) || (description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0) continue;
    adapters.push_back({win32::Narrow(description.Description), description.VendorId, description.DeviceId});
  }
  return adapters;
}

// Loads the library just for the test; it is released again when the temporary result is
// destroyed.
bool VulkanLoaderPresent() { return static_cast<bool>(DynamicLibrary::Open("vulkan-1.dll")); }

}  // namespace platform
