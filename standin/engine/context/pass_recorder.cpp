/*
 * Opens and closes the pass that draws go into, and remembers which views it was opened on so that
 * callers can tell whether it still suits them. Begin stores the identity and extent first,
 * because the helpers that start the pass read them, and the command buffer last, because that is
 * what marks the pass as open. Without dynamic rendering, framebuffers are kept by identity and
 * dropped by FinishFrame once they are idle.
 */
#include "standin/engine/context/pass_recorder.h"

#include <algorithm>

namespace Diligent::vulkan {
namespace {

constexpr uint64_t kFramebufferIdleFrames = 8;

// Loading and storing keep what the views hold, so a pass can be ended for other commands and
// begun again without losing what was drawn. An empty slot gets a null view, which keeps the later
// slots at their own numbers.
VkRenderingAttachmentInfo Describe(const TextureView* view) {
  return {.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO,
          .imageView = view ? view->Handle() : VK_NULL_HANDLE,
          .imageLayout = view ? view->LayoutInUse() : VK_IMAGE_LAYOUT_UNDEFINED,
          .loadOp = VK_ATTACHMENT_LOAD_OP_LOAD,
          .storeOp = VK_ATTACHMENT_STORE_OP_STORE};
}

}  // namespace

PassRecorder::Identity PassRecorder::IdentityOf(const Attachments& attachments) {
  // The count is kept beside the ids because an empty last slot gives the same ids whether it is
  // counted or not.
  Identity identity{.colorCount = attachments.formats.colorCount};
  std::ranges::transform(attachments.views, identity.viewIds.begin(),
                         [](const TextureView* view) { return view ? view->Id() : 0; });
  return identity;
}

bool PassRecorder::IsOpenOn(const Attachments& attachments) const {
  return IsOpen() && identity_ == IdentityOf(attachments) && extent_.width == attachments.extent.width &&
         extent_.height == attachments.extent.height;
}

std::optional<uint32_t> PassRecorder::SlotCovering(const TextureView& view) const {
  if (!IsOpen() || extent_.width != view.Extent().width || extent_.height != view.Extent().height) return std::nullopt;
  const auto slot = std::ranges::find(identity_.viewIds, view.Id());
  if (slot == identity_.viewIds.end()) return std::nullopt;
  // A depth view gives kDepthSlot, which is one past the last colour slot.
  return static_cast<uint32_t>(slot - identity_.viewIds.begin());
}

// Expects the last pass to have been ended. A failure leaves commands_ alone, so it is then still
// null and IsOpen stays false, even though the identity and extent have changed.
bool PassRecorder::Begin(VkCommandBuffer commands, const Attachments& attachments) {
  identity_ = IdentityOf(attachments);
  extent_ = attachments.extent;
  if (gpu_.vk.Caps().DynamicRendering()) {
    BeginRendering(commands, attachments);
  } else if (!BeginRenderPass(commands, attachments)) {
    return false;
  }
  commands_ = commands;
  return true;
}

void PassRecorder::BeginRendering(VkCommandBuffer commands, const Attachments& attachments) const {
  std::array<VkRenderingAttachmentInfo, MAX_RENDER_TARGETS + 1> described;
  std::ranges::transform(attachments.views, described.begin(), Describe);
  const TextureView* depth = attachments.views[Attachments::kDepthSlot];
  // One view serves both depth and stencil, so both pointers may name the same description. It
  // lies behind the colour ones and is not in their count.
  const bool hasStencil = depth && (depth->Viewed().Aspects() & VK_IMAGE_ASPECT_STENCIL_BIT);
  const VkRenderingInfo info{.sType = VK_STRUCTURE_TYPE_RENDERING_INFO,
                             .renderArea = {.extent = extent_},
                             .layerCount = 1,
                             .colorAttachmentCount = attachments.formats.colorCount,
                             .pColorAttachments = described.data(),
                             .pDepthAttachment = depth ? &described[Attachments::kDepthSlot] : nullptr,
                             .pStencilAttachment = hasStencil ? &described[Attachments::kDepthSlot] : nullptr};
  gpu_.vk.vkCmdBeginRendering(commands, &info);
}

bool PassRecorder::BeginRenderPass(VkCommandBuffer commands, const Attachments& attachments) {
  VkRenderPass renderPass = gpu_.renderPasses.Get(attachments.formats);
  if (!renderPass) return false;

  // The first use of an identity adds an empty entry. If creation fails the entry stays empty, and
  // the next Begin on these views tries again.
  Framebuffer& framebuffer = framebuffers_[identity_];
  framebuffer.lastFrame = frame_;
  if (!framebuffer.handle) {
    // Empty slots are left out, so views in slots 0 and 2 plus a depth view become attachments 0,
    // 1 and 2. The render pass has to number them in the same way.
    std::vector<VkImageView> views;
    for (const TextureView* view : attachments.views) {
      if (view) views.push_back(view->Handle());
    }
    const VkFramebufferCreateInfo info{.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO,
                                       .renderPass = renderPass,
                                       .attachmentCount = static_cast<uint32_t>(views.size()),
                                       .pAttachments = views.data(),
                                       .width = extent_.width,
                                       .height = extent_.height,
                                       .layers = 1};
    framebuffer.handle = {gpu_, gpu_.vk.Make(gpu_.vk.vkCreateFramebuffer, info, "creating a framebuffer")};
    if (!framebuffer.handle) return false;
  }
  const VkRenderPassBeginInfo info{.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO,
                                   .renderPass = renderPass,
                                   .framebuffer = *framebuffer.handle,
                                   .renderArea = {.extent = extent_}};
  gpu_.vk.vkCmdBeginRenderPass(commands, &info, VK_SUBPASS_CONTENTS_INLINE);
  return true;
}

void PassRecorder::End() {
  if (!IsOpen()) return;
  const auto end = gpu_.vk.Caps().DynamicRendering() ? gpu_.vk.vkCmdEndRendering : gpu_.vk.vkCmdEndRenderPass;
  end(std::exchange(commands_, nullptr));
}

void PassRecorder::FinishFrame() {
  ++frame_;
  // A framebuffer last used in frame 10 is kept while frame_ is 18 and erased when it reaches 19.
  // Erasing only retires the handle, so commands still in flight can go on using it.
  std::erase_if(framebuffers_,
                [&](const auto& entry) { return frame_ - entry.second.lastFrame > kFramebufferIdleFrames; });
}

}  // namespace Diligent::vulkan
