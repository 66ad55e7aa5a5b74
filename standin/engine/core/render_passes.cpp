/*
 * Makes Vulkan render passes on demand and keeps one for each distinct set of formats until the
 * cache is destroyed. Get finds or adds the map entry and has Make fill it, both under one mutex,
 * so two threads asking for the same formats cannot create it twice.
 */
#include "standin/engine/core/render_passes.h"

#include "standin/engine/core/formats.h"

namespace Diligent::vulkan {

// Takes no lock, so no thread may still be in Get, and the GPU must be done with the passes.
// Entries left null by a failure are harmless, as Vulkan ignores a null handle here.
RenderPasses::~RenderPasses() {
  for (const auto& [formats, pass] : passes_) vk_.vkDestroyRenderPass(vk_.Handle(), pass, nullptr);
}

VkRenderPass RenderPasses::Get(const PassFormats& formats) {
  const std::scoped_lock lock(mutex_);
  // A new key starts as a null handle. If Make fails, the null stays and the next call tries
  // again.
  VkRenderPass& pass = passes_[formats];
  if (!pass) pass = Make(formats);
  return pass;
}

VkRenderPass RenderPasses::Make(const PassFormats& formats) const {
  std::vector<VkAttachmentDescription> attachments;
  const auto attach = [&](TEXTURE_FORMAT format, VkImageLayout layout) -> VkAttachmentReference {
    // An unused slot adds no attachment but keeps its place among the references. Colours A,
    // unknown, B with a depth format give references 0, unused, 1 and depth 2.
    if (format == TEX_FORMAT_UNKNOWN) return {VK_ATTACHMENT_UNUSED, layout};
    attachments.push_back({.format = ToVkFormat(format),
                           .samples = static_cast<VkSampleCountFlagBits>(formats.samples),
                           .loadOp = VK_ATTACHMENT_LOAD_OP_LOAD,
                           .storeOp = VK_ATTACHMENT_STORE_OP_STORE,
                           .stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD,
                           .stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE,
                           .initialLayout = layout,
                           .finalLayout = layout});
    return {static_cast<uint32_t>(attachments.size() - 1), layout};
  };

  VkAttachmentReference colors[MAX_RENDER_TARGETS];
  for (uint32_t slot = 0; slot < formats.colorCount; ++slot) {
    colors[slot] = attach(formats.colors[slot], VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  }
  const VkAttachmentReference depth = attach(formats.depth, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
  const VkSubpassDescription subpass{.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS,
                                     .colorAttachmentCount = formats.colorCount,
                                     .pColorAttachments = colors,
                                     .pDepthStencilAttachment = &depth};
  const VkRenderPassCreateInfo info{.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO,
                                    .attachmentCount = static_cast<uint32_t>(attachments.size()),
                                    .pAttachments = attachments.data(),
                                    .subpassCount = 1,
                                    .pSubpasses = &subpass};
  return vk_.Make(vk_.vkCreateRenderPass, info, "creating a render pass");
}

}  // namespace Diligent::vulkan
