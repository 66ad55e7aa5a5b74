#pragma once

#include "standin/engine/context/context.h"

namespace Diligent::vulkan {

// The next image is acquired at the end of each present, so that asking for the back buffer never touches the context.
class SwapChain final : public ISwapChainVk {
 public:
  static RefCntAutoPtr<SwapChain> Create(std::shared_ptr<Gpu> gpu, Context& context, const SwapChainDesc& desc,
                                         const NativeWindow& window);

  const SwapChainDesc& GetDesc() const override { return desc_; }
  ITextureView* GetCurrentBackBufferRTV() override;
  void Present(uint32_t syncInterval) override;
  void Resize(uint32_t width, uint32_t height) override;
  void SetPreferredPresentModes(const VkPresentModeKHR* modes, uint32_t count) override;
  VkPresentModeKHR GetPresentMode() const override { return presentMode_; }

 private:
  struct Image {
    RefCntAutoPtr<Texture> texture;
    Owned<VkSemaphore> drawn;
  };

  // Signalled by an acquire, and free again once the submission that waits for it is done.
  struct AcquireSignal {
    Owned<VkSemaphore> semaphore;
    uint64_t submission = 0;
  };

  SwapChain(std::shared_ptr<Gpu> gpu, Context& context, const SwapChainDesc& desc, VkSurfaceKHR surface);
  ~SwapChain() override;

  bool InspectSurface();
  VkPresentModeKHR ChoosePresentMode() const;
  TextureDesc DescribeImage() const;
  Owned<VkSemaphore> MakeSemaphore() const;
  // Leaves a back buffer in any case: off screen when the window can't be drawn into. False only for a failure.
  bool Rebuild();
  bool Build();
  bool AdoptImages();
  bool Acquire();
  void DropImages();

  std::shared_ptr<Gpu> gpu_;
  RefCntAutoPtr<Context> context_;
  SwapChainDesc desc_;
  VkSurfaceKHR surface_;
  std::vector<VkPresentModeKHR> offeredModes_;
  std::vector<VkPresentModeKHR> preferredModes_;
  VkPresentModeKHR presentMode_ = VK_PRESENT_MODE_FIFO_KHR;
  bool waitsForDisplay_ = false;

  VkSwapchainKHR handle_ = VK_NULL_HANDLE;
  std::vector<Image> images_;
  std::vector<AcquireSignal> acquireSignals_;
  size_t currentSignal_ = 0;
  std::optional<uint32_t> currentImage_;
  RefCntAutoPtr<Texture> offScreen_;
  bool failing_ = false;  // Building is tried again at every present, and its failure reported once.
};

}  // namespace Diligent::vulkan
