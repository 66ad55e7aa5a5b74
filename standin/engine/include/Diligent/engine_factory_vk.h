#pragma once

#include <Diligent/render_device.h>
#include <Diligent/swap_chain.h>

namespace Diligent {

enum DEBUG_MESSAGE_SEVERITY : uint8_t {
  DEBUG_MESSAGE_SEVERITY_INFO,
  DEBUG_MESSAGE_SEVERITY_WARNING,
  DEBUG_MESSAGE_SEVERITY_ERROR,
  DEBUG_MESSAGE_SEVERITY_FATAL_ERROR,
};

// Called from any thread, also with what a validation layer says when the environment has switched one on.
using DebugMessageCallbackType = void (*)(DEBUG_MESSAGE_SEVERITY severity, const char* message, const char* function,
                                          const char* file, int line);

struct DeviceFeaturesVk {
  DEVICE_FEATURE_STATE DynamicRendering = DEVICE_FEATURE_STATE_DISABLED;
};

// The first discrete GPU, else the first integrated one, else the first.
inline constexpr uint32_t DEFAULT_ADAPTER_ID = 0xFFFFFFFF;

struct EngineVkCreateInfo {
  uint32_t AdapterId = DEFAULT_ADAPTER_ID;  // An index into EnumerateAdapters' list.
  DeviceFeatures Features;
  DeviceFeaturesVk FeaturesVk;
  uint32_t NumAsyncShaderCompilationThreads = 1;
  uint32_t QueryPoolSizes[QUERY_TYPE_NUM_TYPES] = {128, 512, 512};
  uint32_t DynamicHeapSize = 8 << 20;  // Bytes for the dynamic buffers of all frames in flight.
  uint32_t DynamicHeapPageSize = 256 << 10;
  const char* const* ppDeviceExtensionNames = nullptr;
  uint32_t DeviceExtensionCount = 0;
  void* pDeviceExtensionFeatures = nullptr;  // A chain of Vulkan feature structures.
};

// An HWND alone, or an X11 display and window.
struct NativeWindow {
  void* Display = nullptr;
  uintptr_t Window = 0;
};

class IEngineFactoryVk {
 public:
  virtual void SetMessageCallback(DebugMessageCallbackType callback) = 0;
  // Without `adapters` it gives the count; with them it fills at most `count`.
  virtual void EnumerateAdapters(uint32_t& count, GraphicsAdapterInfo* adapters) = 0;
  virtual void CreateDeviceAndContextsVk(const EngineVkCreateInfo& info, IRenderDevice** device,
                                         IDeviceContext** context) = 0;
  virtual void CreateSwapChainVk(IRenderDevice* device, IDeviceContext* context, const SwapChainDesc& desc,
                                 const NativeWindow& window, ISwapChain** swapChain) = 0;

 protected:
  ~IEngineFactoryVk() = default;
};

// Null on a machine without a Vulkan loader.
IEngineFactoryVk* GetEngineFactoryVk();

}  // namespace Diligent
