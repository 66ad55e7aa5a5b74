/*
 * The entry point to the engine: it lists adapters and creates the device, context and swap chain.
 * The device and context from one call share one Gpu object, and a swap chain is built on the Gpu
 * of the device passed in. On failure, device creation leaves both outputs null.
 */
#include <Diligent/engine_factory_vk.h>

#include <bit>

#include "platform/vulkan.h"
#include "standin/engine/core/messages.h"
#include "standin/engine/render_device.h"
#include "standin/engine/swap_chain.h"

namespace Diligent {
namespace {

class EngineFactory final : public IEngineFactoryVk {
 public:
  void SetMessageCallback(DebugMessageCallbackType callback) override { vulkan::SetMessageCallback(callback); }

  void EnumerateAdapters(uint32_t& count, GraphicsAdapterInfo* adapters) override {
    const std::unique_ptr<vulkan::Instance> instance = vulkan::Instance::Create();
    const std::vector<VkPhysicalDevice> devices =
        instance ? instance->PhysicalDevices() : std::vector<VkPhysicalDevice>();
    const auto total = static_cast<uint32_t>(devices.size());
    // With three devices, a count of 2 stays 2 and a count of 5 becomes 3. Without an instance the
    // total is 0, so the loop never touches the null pointer.
    count = adapters ? std::min(count, total) : total;
    for (uint32_t i = 0; adapters && i < count; ++i) adapters[i] = instance->Describe(devices[i]);
  }

  void CreateDeviceAndContextsVk(const EngineVkCreateInfo& info, IRenderDevice** device,
                                 IDeviceContext** context) override {
    *device = nullptr;
    *context = nullptr;
    // Zero has no single bit set, so it is refused too. A page as large as the heap is accepted.
    if (!std::has_single_bit(info.DynamicHeapSize) || !std::has_single_bit(info.DynamicHeapPageSize) ||
        info.DynamicHeapPageSize > info.DynamicHeapSize) {
      vulkan::ReportError("the sizes of the dynamic heap and of its pages must be powers of two");
      return;
    }
    const std::shared_ptr<vulkan::Gpu> gpu = vulkan::Gpu::Create(info);
    if (!gpu) return;
    *device = RefCntAutoPtr<IRenderDevice>(new vulkan::RenderDevice(gpu, info)).Detach();
    *context = RefCntAutoPtr<IDeviceContext>(new vulkan::Context(gpu, info.DynamicHeapPageSize)).Detach();
  }

  // The casts are unchecked: device and context must be this engine's own objects.
  void CreateSwapChainVk(IRenderDevice* device, IDeviceContext* context, const SwapChainDesc& desc,
                         const NativeWindow& window, ISwapChain** swapChain) override {
    *swapChain = vulkan::SwapChain::Create(static_cast<vulkan::RenderDevice*>(device)->GetGpu(),
                                           *static_cast<vulkan::Context*>(context), desc, window)
                     .Detach();
  }
};

}  // namespace

IEngineFactoryVk* GetEngineFactoryVk() {
  // One factory serves all callers and lives until the program ends, so nobody releases it.
  static EngineFactory factory;
  return platform::VulkanEntryPoint() ? &factory : nullptr;
}

}  // namespace Diligent
