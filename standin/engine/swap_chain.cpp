/*
 * Shows rendered frames in a window through a Vulkan swap chain. Create checks the surface and
 * picks a colour format, then Rebuild builds the images and acquires the first. Present hands the
 * drawn image over, queues it for display and acquires the next, falling back to Rebuild when the
 * swap chain or its mode no longer fits. Whenever no window image can be had, an off-screen
 * texture serves as the back buffer, so drawing goes on regardless.
 */
#include "standin/engine/swap_chain.h"

#include <algorithm>

#include "platform/vulkan.h"
#include "standin/engine/core/formats.h"
#include "standin/engine/core/messages.h"

namespace Diligent::vulkan {
namespace {

// In order of preference, and used while the caller has named no modes of its own. Neither makes
// the caller wait for the display.
constexpr VkPresentModeKHR kDefaultModes[] = {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR};

// The surface takes its size from the swap chain.
constexpr uint32_t kAnyExtent = 0xFFFFFFFF;

// A size fixed by the surface wins over the requested one, even 0 by 0, which Build handles.
// Otherwise the request is clamped: with limits of 1 to 4096, a width of 5000 becomes 4096.
VkExtent2D ChooseExtent(const VkSurfaceCapabilitiesKHR& surface, const SwapChainDesc& desc) {
  if (surface.currentExtent.width != kAnyExtent) return surface.currentExtent;
  return {std::clamp(desc.Width, surface.minImageExtent.width, surface.maxImageExtent.width),
          std::clamp(desc.Height, surface.minImageExtent.height, surface.maxImageExtent.height)};
}

// Subtracting 1 flips the lowest set bit and the zeros below it, so the mask leaves that bit
// alone: 0b1010 gives 0b0010.
VkCompositeAlphaFlagBitsKHR ChooseCompositeAlpha(VkCompositeAlphaFlagsKHR offered) {
  // The lowest bit, which is "opaque" wherever that is offered.
  return static_cast<VkCompositeAlphaFlagBitsKHR>(offered & ~(offered - 1));
}

}  // namespace

RefCntAutoPtr<SwapChain> SwapChain::Create(std::shared_ptr<Gpu> gpu, Context& context, const SwapChainDesc& desc,
                                           const NativeWindow& window) {
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  if (gpu->vk.Caps().swapChains && window.Window != 0) {
    surface = platform::CreateVulkanSurface(gpu->vk.GetInstance().Handle(), {window.Display, window.Window});
  }
  if (!surface) {
    ReportError("the window has no Vulkan surface");
    return nullptr;
  }
  // From here on the surface belongs to the swap chain, whose destructor destroys it, so the
  // failing paths below need no cleanup.
  RefCntAutoPtr<SwapChain> swapChain = new SwapChain(std::move(gpu), context, desc, surface);
  // A window without area still succeeds here, because Rebuild then goes off screen without
  // calling it a failure.
  return swapChain->InspectSurface() && swapChain->Rebuild() ? swapChain : nullptr;
}

SwapChain::SwapChain(std::shared_ptr<Gpu> gpu, Context& context, const SwapChainDesc& desc, VkSurfaceKHR surface)
    : gpu_(std::move(gpu)), context_(&context), desc_(desc), surface_(surface) {}

// DropImages waits for the GPU before anything is destroyed, and Vulkan wants a swap chain
// destroyed before its surface.
SwapChain::~SwapChain() {
  DropImages();
  const Instance& instance = gpu_->vk.GetInstance();
  gpu_->vk.vkDestroySwapchainKHR(gpu_->vk.Handle(), handle_, nullptr);
  instance.vkDestroySurfaceKHR(instance.Handle(), surface_, nullptr);
}

bool SwapChain::InspectSurface() {
  const LogicalDevice& vk = gpu_->vk;
  const Instance& instance = vk.GetInstance();
  VkBool32 presentable = VK_FALSE;
  instance.vkGetPhysicalDeviceSurfaceSupportKHR(vk.Physical(), vk.Caps().queueFamily, surface_, &presentable);
  if (!presentable) {
    ReportError("the GPU cannot present to the window");
    return false;
  }
  offeredModes_ =
      Enumerate<VkPresentModeKHR>(instance.vkGetPhysicalDeviceSurfacePresentModesKHR, vk.Physical(), surface_);

  const auto offered =
      Enumerate<VkSurfaceFormatKHR>(instance.vkGetPhysicalDeviceSurfaceFormatsKHR, vk.Physical(), surface_);
  // The requested format comes first, then the two fallbacks. The choice is written back to desc_,
  // so GetDesc and the later builds use the format that the surface really takes.
  for (const TEXTURE_FORMAT format : {desc_.ColorBufferFormat, TEX_FORMAT_BGRA8_UNORM, TEX_FORMAT_RGBA8_UNORM}) {
    const auto matches = [&](const VkSurfaceFormatKHR& each) {
      return each.format == ToVkFormat(format) && each.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    };
    if (std::ranges::none_of(offered, matches)) continue;
    desc_.ColorBufferFormat = format;
    return true;
  }
  ReportError("the window takes no 8-bit colour format");
  return false;
}

// Takes effect at the next present, which compares the chosen mode with the one in use. A count of
// 0 brings the defaults back.
void SwapChain::SetPreferredPresentModes(const VkPresentModeKHR* modes, uint32_t count) {
  preferredModes_.assign(modes, modes + count);
}

VkPresentModeKHR SwapChain::ChoosePresentMode() const {
  if (waitsForDisplay_) return VK_PRESENT_MODE_FIFO_KHR;
  using Modes = std::span<const VkPresentModeKHR>;
  const Modes preferred = preferredModes_.empty() ? Modes(kDefaultModes) : Modes(preferredModes_);
  // The order of the preferred list decides, not that of the surface: with mailbox and immediate
  // preferred, and FIFO and immediate offered, this finds immediate. FIFO is the fallback because
  // Vulkan requires surfaces to support it.
  const auto found = std::ranges::find_first_of(preferred, offeredModes_);
  return found != preferred.end() ? *found : VK_PRESENT_MODE_FIFO_KHR;
}

TextureDesc SwapChain::DescribeImage() const {
  return {.Name = "back buffer",
          .Width = desc_.Width,
          .Height = desc_.Height,
          .Format = desc_.ColorBufferFormat,
          .BindFlags = BIND_RENDER_TARGET};
}

Owned<VkSemaphore> SwapChain::MakeSemaphore() const {
  const VkSemaphoreCreateInfo info{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  return {*gpu_, gpu_->vk.Make(gpu_->vk.vkCreateSemaphore, info, "creating a semaphore")};
}

void SwapChain::DropImages() {
  context_->SetRenderTargets(0, nullptr, nullptr, RESOURCE_STATE_TRANSITION_MODE_NONE);
  if (images_.empty()) return;
  // An image that is never presented has still been acquired, and its semaphore must be waited for.
  if (currentImage_) context_->HandOver(*images_[*currentImage_].texture, VK_NULL_HANDLE);
  currentImage_.reset();
  // Recorded work may still use the images, so it is submitted and waited for before they and
  // their semaphores are destroyed.
  context_->Flush();
  gpu_->queue.WaitIdle();
  images_.clear();
  acquireSignals_.clear();
  context_->WaitForIdle();  // Frees the views before their images go.
}

bool SwapChain::Rebuild() {
  DropImages();
  presentMode_ = ChoosePresentMode();
  // Build reads failing_ from the previous attempt while it runs, so the flag must not be cleared
  // beforehand.
  failing_ = !Build();
  if (!failing_ && !images_.empty() && Acquire()) {
    offScreen_.Release();
    return true;
  }
  // A texture can't have a size of 0, which desc_ may still hold if the window has had no area so
  // far.
  desc_.Width = std::max(desc_.Width, 1u);
  desc_.Height = std::max(desc_.Height, 1u);
  // While the window can't be drawn into, each present comes through here, so a texture of the
  // right size is kept.
  if (!offScreen_ || offScreen_->GetDesc().Width != desc_.Width || offScreen_->GetDesc().Height != desc_.Height) {
    offScreen_ = Texture::Create(gpu_, DescribeImage(), nullptr);
  }
  return !failing_;
}

bool SwapChain::Build() {
  const LogicalDevice& vk = gpu_->vk;
  // After a failed attempt results are merely compared, without going through Succeeded again.
  const auto worked = [&](VkResult result, const char* what) {
    return failing_ ? result == VK_SUCCESS : Succeeded(result, what);
  };
  VkSurfaceCapabilitiesKHR surface;
  if (!worked(vk.GetInstance().vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vk.Physical(), surface_, &surface),
              "measuring the window")) {
    return false;
  }
  const VkExtent2D extent = ChooseExtent(surface, desc_);
  // A minimised window may have no area. That is success without images, which Rebuild tells apart
  // by images_ being empty; desc_ keeps its last size and handle_ stays for the next build.
  if (extent.width == 0 || extent.height == 0) return true;
  desc_.Width = extent.width;
  desc_.Height = extent.height;

  // A maximum of 0 means that the surface sets no limit.
  const uint32_t mostImages = surface.maxImageCount != 0 ? surface.maxImageCount : UINT32_MAX;
  // Copying from the images is optional, so that usage is requested just where the surface
  // supports it.
  const VkSwapchainCreateInfoKHR info{.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR,
                                      .surface = surface_,
                                      .minImageCount = std::clamp(desc_.BufferCount, surface.minImageCount, mostImages),
                                      .imageFormat = ToVkFormat(desc_.ColorBufferFormat),
                                      .imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR,
                                      .imageExtent = extent,
                                      .imageArrayLayers = 1,
                                      .imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                                    (surface.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT),
                                      .preTransform = surface.currentTransform,
                                      .compositeAlpha = ChooseCompositeAlpha(surface.supportedCompositeAlpha),
                                      .presentMode = presentMode_,
                                      .clipped = VK_TRUE,
                                      .oldSwapchain = handle_};
  VkSwapchainKHR made = VK_NULL_HANDLE;
  const bool built = worked(vk.vkCreateSwapchainKHR(vk.Handle(), &info, nullptr, &made), "creating the swap chain");
  // Passing the old swap chain to the creation retires it even when that fails, so it is destroyed
  // either way and handle_ becomes the new one or null.
  vk.vkDestroySwapchainKHR(vk.Handle(), std::exchange(handle_, built ? made : VK_NULL_HANDLE), nullptr);
  return built && AdoptImages();
}

// Makes as many acquire signals as images, but keeps them apart: a semaphore must be given to the
// acquire before it is known which image comes back.
bool SwapChain::AdoptImages() {
  for (VkImage image : Enumerate<VkImage>(gpu_->vk.vkGetSwapchainImagesKHR, gpu_->vk.Handle(), handle_)) {
    images_.push_back({Texture::Wrap(gpu_, DescribeImage(), image), MakeSemaphore()});
    acquireSignals_.push_back({MakeSemaphore()});
    if (!images_.back().texture || !images_.back().drawn || !acquireSignals_.back().semaphore) return false;
  }
  return true;
}

bool SwapChain::Acquire() {
  // There must be at least one signal. The modulo also brings an index left from a larger swap
  // chain into range: after 3, with two signals now, comes 0.
  currentSignal_ = (currentSignal_ + 1) % acquireSignals_.size();
  const AcquireSignal& signal = acquireSignals_[currentSignal_];
  // The semaphore can't be signalled again while an earlier submission may still wait for it.
  gpu_->queue.Wait(signal.submission);
  uint32_t index = 0;
  const VkResult result =
      gpu_->vk.vkAcquireNextImageKHR(gpu_->vk.Handle(), handle_, UINT64_MAX, *signal.semaphore, VK_NULL_HANDLE, &index);
  if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) return false;

  currentImage_ = index;
  // The old contents aren't needed, so the image may be treated as undefined whatever layout
  // presenting left it in.
  images_[index].texture->SetState(RESOURCE_STATE_UNDEFINED);
  images_[index].texture->acquired = *signal.semaphore;
  return true;
}

ITextureView* SwapChain::GetCurrentBackBufferRTV() {
  Texture* texture = currentImage_ ? images_[*currentImage_].texture : offScreen_;
  return texture ? texture->GetDefaultView(TEXTURE_VIEW_RENDER_TARGET) : nullptr;
}

void SwapChain::Present(uint32_t syncInterval) {
  waitsForDisplay_ = syncInterval != 0;
  bool usable = false;
  // Clearing currentImage_ first keeps DropImages from handing the same image over a second time
  // if this present ends in a rebuild.
  if (const std::optional<uint32_t> index = std::exchange(currentImage_, std::nullopt)) {
    const Image& image = images_[*index];
    context_->HandOver(*image.texture, *image.drawn);
    // Read after HandOver, so that it names the submission that waits for the acquire semaphore.
    acquireSignals_[currentSignal_].submission = gpu_->queue.LastSubmitted();
    // A suboptimal swap chain still shows the picture; its owner resizes it when the window has settled on a size.
    usable = gpu_->queue.Present({.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR,
                                  .waitSemaphoreCount = 1,
                                  .pWaitSemaphores = &*image.drawn,
                                  .swapchainCount = 1,
                                  .pSwapchains = &handle_,
                                  .pImageIndices = &*index}) >= VK_SUCCESS;
  }
  context_->FinishFrame();
  // Acquire comes last, since an image taken from a swap chain about to be replaced would be
  // wasted. Without a current image usable is false, so an off-screen swap chain tries the window
  // again here.
  if (!usable || ChoosePresentMode() != presentMode_ || !Acquire()) Rebuild();
}

// A size of 0 is ignored and the old one stays. Views of earlier back buffers are dropped by the
// rebuild, so callers must ask for the back buffer again.
void SwapChain::Resize(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return;
  desc_.Width = width;
  desc_.Height = height;
  Rebuild();
}

}  // namespace Diligent::vulkan
