/*
 * Turns the states that commands need their resources in into Vulkan pipeline barriers. A table
 * gives the stages, accesses and image layout of each state; Require compares a resource's
 * recorded state with the wanted one and, unless it can already be read that way, adds both sides
 * to the pending barrier. Images get an entry each because of their layouts, while buffers share
 * one global memory barrier. Record emits everything in one call and clears it for the next batch.
 */
#include "standin/engine/resources/barriers.h"

#include <algorithm>

#include "standin/engine/resources/buffer.h"
#include "standin/engine/resources/texture.h"

namespace Diligent::vulkan {
namespace {

constexpr VkPipelineStageFlags kShaderStages =
    VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
constexpr VkPipelineStageFlags kDepthStages =
    VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;

struct Use {
  RESOURCE_STATE state = RESOURCE_STATE_UNKNOWN;
  VkPipelineStageFlags stages = 0;
  VkAccessFlags reads = 0;
  VkAccessFlags writes = 0;
  // Undefined suits buffers, and as an old layout it lets an image's contents be discarded.
  VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
};

constexpr Use kUses[] = {
    // Every stage, so that a swap chain's image changes its layout only after the wait for it.
    {RESOURCE_STATE_UNDEFINED, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT},
    {RESOURCE_STATE_VERTEX_BUFFER, VK_PIPELINE_STAGE_VERTEX_INPUT_BIT, VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT},
    {RESOURCE_STATE_CONSTANT_BUFFER, kShaderStages, VK_ACCESS_UNIFORM_READ_BIT},
    {RESOURCE_STATE_INDEX_BUFFER, VK_PIPELINE_STAGE_VERTEX_INPUT_BIT, VK_ACCESS_INDEX_READ_BIT},
    {RESOURCE_STATE_RENDER_TARGET, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_READ_BIT,
     VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL},
    {RESOURCE_STATE_UNORDERED_ACCESS, kShaderStages, VK_ACCESS_SHADER_READ_BIT, VK_ACCESS_SHADER_WRITE_BIT,
     VK_IMAGE_LAYOUT_GENERAL},
    {RESOURCE_STATE_DEPTH_WRITE, kDepthStages, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT,
     VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
    {RESOURCE_STATE_DEPTH_READ, kShaderStages, VK_ACCESS_SHADER_READ_BIT, 0,
     VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL},
    {RESOURCE_STATE_SHADER_RESOURCE, kShaderStages, VK_ACCESS_SHADER_READ_BIT, 0,
     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
    {RESOURCE_STATE_COPY_DEST, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, VK_ACCESS_TRANSFER_WRITE_BIT,
     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
    {RESOURCE_STATE_COPY_SOURCE, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT, 0,
     VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL},
    {RESOURCE_STATE_PRESENT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR},
};

// These are the rows with a write access. A new writing state must be added here too, or
// IsReadyFor would skip its barrier.
constexpr RESOURCE_STATE kWritingStates = RESOURCE_STATE_RENDER_TARGET | RESOURCE_STATE_UNORDERED_ACCESS |
                                          RESOURCE_STATE_DEPTH_WRITE | RESOURCE_STATE_COPY_DEST;

Use UseOf(RESOURCE_STATE states) {
  Use all;
  for (const Use& use : kUses) {
    if (!(states & use.state)) continue;
    all.stages |= use.stages;
    all.reads |= use.reads;
    all.writes |= use.writes;
    // Stages and accesses add up over the states, but an image has one layout, so the last
    // matching row decides.
    all.layout = use.layout;
  }
  return all;
}

bool IsReadyFor(RESOURCE_STATE current, RESOURCE_STATE wanted) {
  // A buffer recorded as both vertex and constant buffer is ready for either, whereas unordered
  // access after unordered access is not, as the second use must wait for the first.
  return (current & wanted) == wanted && !(wanted & kWritingStates);
}

}  // namespace

VkImageLayout LayoutOf(RESOURCE_STATE state) { return UseOf(state).layout; }

void Barriers::Require(Texture& texture, RESOURCE_STATE state) {
  if (IsReadyFor(texture.GetState(), state)) return;
  const Use from = UseOf(texture.GetState());
  const Use to = UseOf(state);
  texture.SetState(state);
  sourceStages_ |= from.stages;
  targetStages_ |= to.stages;

  // Nothing has used a state that is still pending, and two changes of one image in one barrier would be unordered.
  auto barrier = std::ranges::find(images_, texture.GetVkImage(), &VkImageMemoryBarrier::image);
  // A texture taken from copy destination to shader resource and then to render target before
  // Record keeps one entry: its old layout and source access are the copy's, its new layout and
  // target access the render target's.
  if (barrier == images_.end()) {
    barrier = images_.insert(
        barrier, {.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
                  .srcAccessMask = from.writes,
                  .oldLayout = from.layout,
                  .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                  .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                  .image = texture.GetVkImage(),
                  .subresourceRange = {texture.Aspects(), 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS}});
  }
  barrier->dstAccessMask = to.reads | to.writes;
  barrier->newLayout = to.layout;
}

void Barriers::Require(Buffer& buffer, RESOURCE_STATE state) {
  const RESOURCE_STATE current = buffer.GetState();
  if (buffer.IsDynamic() || IsReadyFor(current, state)) return;
  // Earlier readers stay on record, for the next writer to wait for.
  const bool onlyReaders = current != RESOURCE_STATE_UNDEFINED && !((current | state) & kWritingStates);
  // A vertex buffer then wanted as constant buffer is recorded as both, so a later copy into it
  // waits for vertex input and shaders. A write on either side replaces the record instead.
  buffer.SetState(onlyReaders ? current | state : state);

  const Use from = UseOf(current);
  const Use to = UseOf(state);
  sourceStages_ |= from.stages;
  targetStages_ |= to.stages;
  // Only earlier writes need to be made available; after mere reads, waiting for their stages is
  // enough.
  memory_.srcAccessMask |= from.writes;
  memory_.dstAccessMask |= to.reads | to.writes;
}

void Barriers::RequireHostRead() {
  sourceStages_ |= VK_PIPELINE_STAGE_TRANSFER_BIT;
  // The transfer stage is a target too, so a later copy into the same memory is ordered after this
  // one.
  targetStages_ |= VK_PIPELINE_STAGE_HOST_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT;
  memory_.srcAccessMask |= VK_ACCESS_TRANSFER_WRITE_BIT;
  memory_.dstAccessMask |= VK_ACCESS_HOST_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
}

void Barriers::Record(const LogicalDevice& vk, VkCommandBuffer commands) {
  if (Empty()) return;
  // The global barrier is left out when its target access is empty, as in a batch of images alone.
  vk.vkCmdPipelineBarrier(commands, sourceStages_, targetStages_, 0, memory_.dstAccessMask != 0 ? 1 : 0, &memory_, 0,
                          nullptr, static_cast<uint32_t>(images_.size()), images_.data());
  sourceStages_ = targetStages_ = memory_.srcAccessMask = memory_.dstAccessMask = 0;
  images_.clear();
}

}  // namespace Diligent::vulkan
