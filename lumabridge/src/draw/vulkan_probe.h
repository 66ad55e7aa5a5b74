// What the renderer asks of the Vulkan driver directly, beside the engine.
#pragma once

#include <Diligent/interfaces_vk.h>

#include <optional>
#include <string>

namespace lumabridge {

// As `gpu_adapter` names a GPU.
struct AdapterIds {
  uint32_t vendor = 0;
  uint32_t device = 0;

  bool operator==(const AdapterIds&) const = default;
};

struct PipelineLibraryVerdict {
  bool on = false;
  const char* reason = "";  // Why not.
};

// Whether game pipelines may be linked from parts (D132), by the flags and on an instance of its own, before the
// device is made.
[[nodiscard]] PipelineLibraryVerdict ProbePipelineLibraries(const std::optional<AdapterIds>& adapter);

// None when the device is no Vulkan device, or the loader lacks the function.
[[nodiscard]] std::optional<VkPhysicalDeviceProperties> ReadGpuProperties(Diligent::IRenderDevice* device);
[[nodiscard]] std::optional<VkPhysicalDeviceFeatures> ReadGpuFeatures(Diligent::IRenderDevice* device);
// The GPU, its driver and the limits that matter to the renderer, for the log (D181).
[[nodiscard]] std::optional<std::string> DescribeGpu(Diligent::IRenderDevice* device);

}  // namespace lumabridge
