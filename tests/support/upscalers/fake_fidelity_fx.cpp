/*
 * Plays the FidelityFX library for the code that loads it through the provider. Creating a context
 * stores its back end and sizes in a list, and the context handed out is the address of that
 * entry. Each dispatch is noted first, then checked against the entry, and then recorded into the
 * caller's command buffer by a Recorder. A generated frame also depends on the latest prepare
 * dispatch and configuration, which must come before it.
 */
#include "tests/support/upscalers/fake_fidelity_fx.h"

#include <cmath>

#include "platform/vulkan.h"

namespace test {

using namespace lumabridge::ffx;

namespace {

// One mip level and one layer, so the barriers and the clear reach no further than that.
constexpr VkImageSubresourceRange kWholeImage{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
constexpr VkImageSubresourceLayers kFirstLevel{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};

bool IsInput(const Resource& resource, Size size) {
  return resource.image && resource.size == size && resource.format != SurfaceFormat::kUnknown &&
         resource.state == ResourceState::kComputeRead && resource.usage == ResourceUsage::kReadOnly;
}

bool IsOutput(const Resource& resource, Size size) {
  return resource.image && resource.size == size && resource.format != SurfaceFormat::kUnknown &&
         resource.state == ResourceState::kUnorderedAccess && resource.usage == ResourceUsage::kUnorderedAccess;
}

// Both inputs must have exactly the render size. Jitter is limited to half a unit either way, so
// -0.5 passes and 0.6 does not. The lower limit on the frame time catches seconds given for
// milliseconds: 16.7 passes, 0.0167 does not. Swapped near and far planes are refused.
bool IsView(const View& view, Size size) {
  return view.renderSize == size && IsInput(view.depth, size) && IsInput(view.motionVectors, size) &&
         view.depth.format == SurfaceFormat::kR32Float && view.motionVectors.format == SurfaceFormat::kRg16Float &&
         std::abs(view.jitter[0]) <= 0.5f && std::abs(view.jitter[1]) <= 0.5f && view.frameTimeMs >= 1 &&
         view.cameraNear > 0 && view.cameraFar > view.cameraNear && view.verticalFov > 0;
}

// Leaves each image in the layout that its state stands for.
class Recorder {
 public:
  Recorder(const VulkanBackEnd& backEnd, VkCommandBuffer commands) : backEnd_(backEnd), commands_(commands) {}

  // The layer reports an input that is in another layout.
  void CheckLayout(const Resource& input) { Barrier(input, kRead, kRead); }

  void Clear(const Resource& output, const VkClearColorValue& color) {
    // The layout stays the same; the barrier makes the clear wait for earlier writes to the image.
    Barrier(output, kWritten, kWritten);
    Find<PFN_vkCmdClearColorImage>("vkCmdClearColorImage")(commands_, output.image, kWritten, &color, 1, &kWholeImage);
  }

  // All of the input into all of the output, but for `margin` pixels on the left of both.
  void Blit(const Resource& input, const Resource& output, int32_t margin = 0) {
    const auto corner = [](Size size) {
      return VkOffset3D{static_cast<int32_t>(size.width), static_cast<int32_t>(size.height), 1};
    };
    // The margin is cut from both rectangles. With a margin of 8 and two images 1920 wide, columns
    // 8 to 1919 are copied in place, without scaling. With no margin and different sizes, the
    // linear filter stretches the whole picture.
    const VkImageBlit region{
        kFirstLevel, {{margin, 0, 0}, corner(input.size)}, kFirstLevel, {{margin, 0, 0}, corner(output.size)}};
    Barrier(input, kRead, kBlitted);
    // Orders the blit after a clear of the same output. Without it the two writes could land in
    // either order, and the clear could cover the picture.
    Barrier(output, kWritten, kWritten);
    Find<PFN_vkCmdBlitImage>("vkCmdBlitImage")(commands_, input.image, kBlitted, output.image, kWritten, 1, &region,
                                               VK_FILTER_LINEAR);
    // Returns the input to the layout that its state promises, since the caller's later commands
    // count on it. The barrier on the output lets those commands see the blitted pixels.
    Barrier(input, kBlitted, kRead);
    Barrier(output, kWritten, kWritten);
  }

 private:
  static constexpr VkImageLayout kRead = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  static constexpr VkImageLayout kBlitted = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  static constexpr VkImageLayout kWritten = VK_IMAGE_LAYOUT_GENERAL;

  template <typename Procedure>
  Procedure Find(const char* name) const {
    // The cast is unchecked, so the type given must be the one that belongs to the name.
    return reinterpret_cast<Procedure>(backEnd_.deviceProcAddr(backEnd_.device, name));
  }

  // `from` must be the layout that the image is really in. When both layouts are equal nothing is
  // converted, and what remains is a wait for earlier writes. Naming all commands as the stages
  // spares each caller from telling which ones wrote or will read.
  void Barrier(const Resource& resource, VkImageLayout from, VkImageLayout to) {
    const VkImageMemoryBarrier barrier{.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
                                       .srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT,
                                       .dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT,
                                       .oldLayout = from,
                                       .newLayout = to,
                                       .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                       .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                       .image = resource.image,
                                       .subresourceRange = kWholeImage};
    constexpr VkPipelineStageFlags kAll = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    Find<PFN_vkCmdPipelineBarrier>("vkCmdPipelineBarrier")(commands_, kAll, kAll, 0, 0, nullptr, 0, nullptr, 1,
                                                           &barrier);
  }

  VulkanBackEnd backEnd_;
  VkCommandBuffer commands_;
};

}  // namespace

FakeFidelityFx::FakeFidelityFx() {
  // The deleter does nothing because the test owns this object. The shared pointer does not keep
  // it alive, so it must not be used after the destructor has run.
  SetProvider([this](const std::filesystem::path&) { return std::shared_ptr<Library>(this, [](Library*) {}); });
}

FakeFidelityFx::~FakeFidelityFx() { SetProvider({}); }

ReturnCode FakeFidelityFx::Create(Context& context, const Instance& instance) {
  // A list keeps the addresses of its entries while others come and go, so a context stays valid
  // until it is destroyed. When creation is set to fail, `context` is left as it was and nothing
  // is added.
  if (creationResult == kOk) context = &contexts_.emplace_back(instance);
  return creationResult;
}

ReturnCode FakeFidelityFx::CreateContext(Context& context, const UpscaleContextDesc& desc) {
  upscaleContexts.push_back(desc);
  // The largest sizes become the exact ones for dispatches: a context made for 1280x720 to
  // 1920x1080 refuses a 960x540 color image.
  return Create(context, {desc.backEnd, desc.maxRenderSize, desc.maxUpscaleSize});
}

ReturnCode FakeFidelityFx::CreateContext(Context& context, const FrameGenerationContextDesc& desc) {
  return Create(context, {desc.backEnd, desc.maxRenderSize, desc.displaySize});
}

void FakeFidelityFx::DestroyContext(Context context) {
  // Compares addresses, not contents, so two contexts with equal sizes stay distinct. A context
  // that is not in the list removes nothing.
  contexts_.remove_if([&](const Instance& instance) { return &instance == context; });
}

void FakeFidelityFx::Configure(Context, const FrameGenerationConfiguration& configuration) {
  configurations.push_back(configuration);
}

ReturnCode FakeFidelityFx::Dispatch(Context context, const UpscaleDispatch& dispatch) {
  const Instance& instance = *static_cast<Instance*>(context);
  upscales.push_back(dispatch);
  // A refusal returns before anything is recorded, so the command buffer is left untouched.
  if (!IsInput(dispatch.color, instance.render) || !IsView(dispatch.view, instance.render) ||
      !IsOutput(dispatch.output, instance.output) || dispatch.upscaleSize != instance.output) {
    return kInvalidRequest;
  }
  Recorder recorder(instance.backEnd, dispatch.commands);
  recorder.CheckLayout(dispatch.view.depth);
  recorder.CheckLayout(dispatch.view.motionVectors);
  recorder.Blit(dispatch.color, dispatch.output);
  // A failure set by the test is returned after the commands have been recorded, unlike a refusal.
  return dispatchResult;
}

ReturnCode FakeFidelityFx::Dispatch(Context context, const PrepareDispatch& dispatch) {
  const Instance& instance = *static_cast<Instance*>(context);
  prepares.push_back(dispatch);
  if (!IsView(dispatch.view, instance.render)) return kInvalidRequest;
  Recorder recorder(instance.backEnd, dispatch.commands);
  recorder.CheckLayout(dispatch.view.depth);
  recorder.CheckLayout(dispatch.view.motionVectors);
  return kOk;
}

ReturnCode FakeFidelityFx::Dispatch(Context context, const FrameGenerationDispatch& dispatch) {
  const Instance& instance = *static_cast<Instance*>(context);
  generations.push_back(dispatch);
  // Looks at the newest entries alone. Frame 7 is refused if the last configuration was for frame
  // 6, even when an earlier one was for 7. The order between prepare and configuration is free.
  const bool announced = !prepares.empty() && prepares.back().frameId == dispatch.frameId && !configurations.empty() &&
                         configurations.back().frameId == dispatch.frameId && configurations.back().enabled;
  if (!announced || !IsInput(dispatch.presentColor, instance.output) || !IsOutput(dispatch.output, instance.output)) {
    return kInvalidRequest;
  }
  Recorder recorder(instance.backEnd, dispatch.commands);
  // The image without the HUD is optional, but one that is given must fit the output size. It is
  // checked before the clear, so a refusal records nothing.
  if (const Resource& hudLess = configurations.back().hudLessColor; hudLess.image) {
    if (!IsInput(hudLess, instance.output)) return kInvalidRequest;
    recorder.CheckLayout(hudLess);
  }
  // The clear must come first: the blit then covers everything but the left 8 columns, which stay
  // magenta as the marker.
  recorder.Clear(dispatch.output, {.float32 = {1, 0, 1, 1}});
  recorder.Blit(dispatch.presentColor, dispatch.output, kMarkerWidth);
  return dispatchResult;
}

}  // namespace test
