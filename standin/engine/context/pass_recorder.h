#pragma once

#include <map>

#include "standin/engine/resources/texture.h"

namespace Diligent::vulkan {

// The views that a render pass draws into.
struct Attachments {
  static constexpr uint32_t kDepthSlot = MAX_RENDER_TARGETS;

  std::array<TextureView*, MAX_RENDER_TARGETS + 1> views{};  // Null for an unused slot.
  PassFormats formats;
  VkExtent2D extent{};  // What they all cover.
};

// Begins and ends render passes, with dynamic rendering or with render pass and framebuffer objects.
class PassRecorder {
 public:
  explicit PassRecorder(Gpu& gpu) : gpu_(gpu) {}

  bool IsOpen() const { return commands_ != VK_NULL_HANDLE; }
  bool IsOpenOn(const Attachments& attachments) const;
  // The view's slot, if the open pass covers all of it.
  std::optional<uint32_t> SlotCovering(const TextureView& view) const;

  [[nodiscard]] bool Begin(VkCommandBuffer commands, const Attachments& attachments);
  // Does nothing when no pass is open.
  void End();
  // Lets go of framebuffers that were not used lately.
  void FinishFrame();

 private:
  // Views may be gone before their pass ends, so they are remembered by number.
  struct Identity {
    std::array<uint64_t, MAX_RENDER_TARGETS + 1> viewIds{};
    uint8_t colorCount = 0;

    auto operator<=>(const Identity&) const = default;
  };

  struct Framebuffer {
    Owned<VkFramebuffer> handle;
    uint64_t lastFrame = 0;
  };

  static Identity IdentityOf(const Attachments& attachments);
  void BeginRendering(VkCommandBuffer commands, const Attachments& attachments) const;
  bool BeginRenderPass(VkCommandBuffer commands, const Attachments& attachments);

  Gpu& gpu_;
  VkCommandBuffer commands_ = VK_NULL_HANDLE;
  Identity identity_;
  VkExtent2D extent_{};
  std::map<Identity, Framebuffer> framebuffers_;
  uint64_t frame_ = 0;
};

}  // namespace Diligent::vulkan
