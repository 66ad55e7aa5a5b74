#pragma once

#include <array>
#include <map>
#include <mutex>

#include "standin/engine/core/logical_device.h"

namespace Diligent::vulkan {

// What a pipeline and a render pass must agree on.
struct PassFormats {
  std::array<TEXTURE_FORMAT, MAX_RENDER_TARGETS> colors{};
  TEXTURE_FORMAT depth = TEX_FORMAT_UNKNOWN;
  uint8_t colorCount = 0;
  uint8_t samples = 1;

  auto operator<=>(const PassFormats&) const = default;
};

// Render pass objects, for a device without dynamic rendering. They load and store everything. For any thread.
class RenderPasses {
 public:
  explicit RenderPasses(const LogicalDevice& vk) : vk_(vk) {}
  ~RenderPasses();

  // Its attachments are the colour slots in use, then the depth. Null on failure.
  VkRenderPass Get(const PassFormats& formats);

 private:
  VkRenderPass Make(const PassFormats& formats) const;

  const LogicalDevice& vk_;
  std::mutex mutex_;
  std::map<PassFormats, VkRenderPass> passes_;
};

}  // namespace Diligent::vulkan
