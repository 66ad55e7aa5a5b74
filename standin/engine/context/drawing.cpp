/*
 * Remembers the state that the caller sets and turns draws, dispatches and clears into commands. A
 * draw goes through PrepareDraw, which checks the pipeline, opens a render pass if the current one
 * cannot go on, and then records the pipeline, its resources, the dynamic state and the vertex
 * buffers, leaving out bindings that the command buffer already has. The setters only mark what
 * they make stale. Waiting barriers steer much of this, because they are recorded between passes:
 * while there are any, neither a draw nor a clear may join the open pass.
 */
#include <algorithm>

#include "standin/engine/context/context.h"

namespace Diligent::vulkan {
namespace {

// A long frame is submitted in pieces, at changes of target, so that the GPU starts on it sooner.
constexpr uint32_t kDrawsWorthSubmitting = 512;

// The view must not be null, so callers test for that first.
bool IsViewOfType(const ITextureView* view, TEXTURE_VIEW_TYPE type) { return view->GetDesc().ViewType == type; }

// Vulkan's clip space has y down; a negative height turns it over.
VkViewport ToVkViewport(const Viewport& viewport) {
  // With a top of 0 and a height of 720 this gives y 720 and height -720, so that clip-space y of
  // 1 lands on row 0 and -1 on row 720. The depth limits are clamped because core Vulkan takes
  // them from 0 to 1 only.
  return {viewport.TopLeftX, viewport.TopLeftY + viewport.Height,       viewport.Width,
          -viewport.Height,  std::clamp(viewport.MinDepth, 0.0f, 1.0f), std::clamp(viewport.MaxDepth, 0.0f, 1.0f)};
}

VkRect2D Clip(const Rect& rect, VkExtent2D extent) {
  const auto width = static_cast<int32_t>(extent.width);
  const auto height = static_cast<int32_t>(extent.height);
  // Left and top are clamped first and then bound right and bottom from below, so a reversed
  // rectangle comes out empty and not with a negative size that turns huge as unsigned. In an
  // extent of 1280 by 720, a rectangle from (-10, 700) to (2000, 800) becomes offset (0, 700) and
  // size 1280 by 20.
  const int32_t left = std::clamp(rect.left, 0, width);
  const int32_t top = std::clamp(rect.top, 0, height);
  return {{left, top},
          {static_cast<uint32_t>(std::clamp(rect.right, left, width) - left),
           static_cast<uint32_t>(std::clamp(rect.bottom, top, height) - top)}};
}

// None when no view is given.
template <class Views>
std::optional<VkExtent2D> CommonExtent(const Views& views) {
  // Width and height shrink separately: views of 1280 by 720 and 1024 by 1024 have 1024 by 720 in
  // common. A pass may not reach beyond its smallest attachment.
  std::optional<VkExtent2D> common;
  for (const TextureView* view : views) {
    if (!view) continue;
    const VkExtent2D extent = view->Extent();
    common =
        common ? VkExtent2D{std::min(common->width, extent.width), std::min(common->height, extent.height)} : extent;
  }
  return common;
}

// Spares the two atomic operations when the object stays the same.
template <class Object>
bool Replace(RefCntAutoPtr<Object>& held, Object* object) {
  if (held == object) return false;
  held = object;
  return true;
}

}  // namespace

// Takes a null or unfinished pipeline without complaint; HasUsablePipeline judges it at the draw
// or dispatch.
void Context::SetPipelineState(IPipelineState* pipeline) { Replace(bound_.pipeline, static_cast<Pipeline*>(pipeline)); }

void Context::CommitShaderResources(IShaderResourceBinding* committed, RESOURCE_STATE_TRANSITION_MODE mode) {
  auto* binding = static_cast<Binding*>(committed);
  if (!binding) return Reject(__func__, "there is no binding");
  // The signature picks the bind point, so a compute binding does not push out the graphics one.
  const bool compute = binding->GetSignature()->IsForCompute();
  Replace(bound_.bindings[compute ? VK_PIPELINE_BIND_POINT_COMPUTE : VK_PIPELINE_BIND_POINT_GRAPHICS], binding);
  // With mode NONE the states are still asked for later, by a dispatch or when a draw opens its
  // pass.
  if (mode != RESOURCE_STATE_TRANSITION_MODE_NONE) binding->RequireStates(barriers_);
}

void Context::SetRenderTargets(uint32_t count, ITextureView* const* targets, ITextureView* depthStencil,
                               RESOURCE_STATE_TRANSITION_MODE mode) {
  if (count > MAX_RENDER_TARGETS) return Reject(__func__, "there are too many targets");
  // Slots from `count` on stay null and so are unbound. The views are all checked before one is
  // bound, so a rejected call leaves the old targets in place.
  std::array<TextureView*, MAX_RENDER_TARGETS + 1> views{};
  views[Attachments::kDepthSlot] = static_cast<TextureView*>(depthStencil);
  if (depthStencil && !IsViewOfType(depthStencil, TEXTURE_VIEW_DEPTH_STENCIL)) {
    return Reject(__func__, "the depth view is no depth-stencil view");
  }
  for (uint32_t slot = 0; slot < count; ++slot) {
    views[slot] = static_cast<TextureView*>(targets[slot]);
    if (views[slot] && !IsViewOfType(views[slot], TEXTURE_VIEW_RENDER_TARGET)) {
      return Reject(__func__, "a colour view is no render-target view");
    }
  }

  bool changed = false;
  // The |= does not stop at the first change, so each slot gets its new view.
  for (size_t slot = 0; slot < views.size(); ++slot) changed |= Replace(bound_.targets[slot], views[slot]);
  // Work that does not touch the swap chain's image should not wait for it.
  const bool awaitsImage = views[0] && views[0]->Viewed().acquired;
  // Flushing before the Require calls below keeps the image's semaphore out of the submission of
  // earlier work. When the first target is an acquired image, one draw is enough to flush;
  // otherwise 512 must have gathered.
  if (changed && drawsSinceSubmit_ >= (awaitsImage ? 1 : kDrawsWorthSubmitting)) Flush();
  if (changed) drawPassFormats_.reset();

  for (const TextureView* view : views) {
    if (view && view->Viewed().GetState() != view->StateInUse()) Require(view->Viewed(), view->StateInUse(), mode);
  }
  if (const std::optional<VkExtent2D> extent = CommonExtent(views)) {
    // This happens even when the targets stay the same, so a caller that wants another viewport
    // has to set it after the targets. With no view at all the old viewport stays.
    bound_.viewport = {.Width = static_cast<float>(extent->width), .Height = static_cast<float>(extent->height)};
    recorded_.viewport = false;
  }
}

void Context::SetViewports(uint32_t count, const Viewport* viewports, uint32_t, uint32_t) {
  if (count != 1 || !viewports) return Reject(__func__, "there is one viewport");
  bound_.viewport = *viewports;
  recorded_.viewport = false;
}

void Context::SetScissorRects(uint32_t count, const Rect* rects, uint32_t, uint32_t) {
  if (count != 1 || !rects) return Reject(__func__, "there is one scissor rectangle");
  // Kept as given, since the size to cut it to is known only once a pass is open.
  bound_.scissor = *rects;
  recorded_.scissor = false;
}

void Context::SetStencilRef(uint32_t reference) {
  // Setting the same value again leaves the flag alone, so a value that still waits to be recorded
  // is not lost.
  if (std::exchange(bound_.stencilRef, reference) != reference) recorded_.stencilRef = false;
}

void Context::SetBlendFactors(const float* rgba) {
  if (std::equal(rgba, rgba + 4, bound_.blendFactors.begin())) return;
  std::copy_n(rgba, 4, bound_.blendFactors.begin());
  recorded_.blendFactors = false;
}

void Context::SetVertexBuffers(uint32_t firstSlot, uint32_t count, IBuffer* const* buffers, const uint64_t* offsets,
                               RESOURCE_STATE_TRANSITION_MODE mode) {
  // The subtraction cannot wrap, because the first test has passed by then, whereas firstSlot +
  // count could wrap to a small number.
  if (firstSlot > kMaxVertexBuffers || count > kMaxVertexBuffers - firstSlot) return Reject(__func__, "no such slot");
  // A call replaces the whole set: slots outside its range are emptied, not kept.
  bound_.vertexBuffers = {};
  bound_.vertexBufferEnd = firstSlot + count;
  for (uint32_t i = 0; i < count; ++i) {
    auto* buffer = static_cast<Buffer*>(buffers[i]);
    bound_.vertexBuffers[firstSlot + i] = {buffer, offsets ? offsets[i] : 0};
    if (buffer) Require(*buffer, RESOURCE_STATE_VERTEX_BUFFER, mode);
  }
}

void Context::SetIndexBuffer(IBuffer* indices, uint64_t offset, RESOURCE_STATE_TRANSITION_MODE mode) {
  auto* buffer = static_cast<Buffer*>(indices);
  Replace(bound_.indexBuffer.buffer, buffer);
  bound_.indexBuffer.offset = offset;
  if (buffer) Require(*buffer, RESOURCE_STATE_INDEX_BUFFER, mode);
}

void Context::Draw(const DrawAttribs& attribs) {
  if (attribs.NumVertices == 0 || !PrepareDraw(__func__)) return;
  vk_.vkCmdDraw(commands_, attribs.NumVertices, attribs.NumInstances, attribs.StartVertexLocation, 0);
}

void Context::DrawIndexed(const DrawIndexedAttribs& attribs) {
  if (attribs.NumIndices == 0) return;
  const BoundBuffer& indices = bound_.indexBuffer;
  if (attribs.IndexType != VT_UINT16 && attribs.IndexType != VT_UINT32) return Reject(__func__, "no such index type");
  const uint64_t indexSize = attribs.IndexType == VT_UINT16 ? sizeof(uint16_t) : sizeof(uint32_t);
  // Widened to 64 bits before the sum, which could overflow 32. A first index of 6 and 36 indices
  // of two bytes read up to byte 84, counted from the bound offset.
  const uint64_t bytesRead = (uint64_t{attribs.FirstIndexLocation} + attribs.NumIndices) * indexSize;
  // The mask finds a misaligned offset because the index size is 2 or 4, both powers of two.
  if (!indices.buffer || (indices.offset & (indexSize - 1)) != 0 || !indices.buffer->Holds(indices.offset, bytesRead)) {
    return Reject(__func__, "the indices are not in the index buffer");
  }
  // Comes before PrepareDraw, which then sees a barrier that this adds and records it before the
  // draw's pass.
  Require(*indices.buffer, RESOURCE_STATE_INDEX_BUFFER);
  if (!PrepareDraw(__func__)) return;

  const RecordedBuffer place = indices.Place();
  // The type counts too: the same place read with another index size has to be bound again.
  if (place != recorded_.indexBuffer || attribs.IndexType != recorded_.indexType) {
    recorded_.indexBuffer = place;
    recorded_.indexType = attribs.IndexType;
    vk_.vkCmdBindIndexBuffer(commands_, place.buffer, place.offset,
                             attribs.IndexType == VT_UINT16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
  }
  vk_.vkCmdDrawIndexed(commands_, attribs.NumIndices, attribs.NumInstances, attribs.FirstIndexLocation,
                       attribs.BaseVertex, 0);
}

void Context::DispatchCompute(const DispatchComputeAttribs& attribs) {
  const uint32_t* most = vk_.Limits().maxComputeWorkGroupCount;
  if (attribs.ThreadGroupCountX > most[0] || attribs.ThreadGroupCountY > most[1] ||
      attribs.ThreadGroupCountZ > most[2]) {
    return Reject(__func__, "there are more thread groups than the GPU takes");
  }
  if (!HasUsablePipeline(__func__, false)) return;
  // Must come before CommandsOutsidePass, which records the barriers that this gathers.
  if (const Binding* binding = bound_.bindings[VK_PIPELINE_BIND_POINT_COMPUTE]) binding->RequireStates(barriers_);
  CommandsOutsidePass();
  if (!RecordPipeline(__func__, VK_PIPELINE_BIND_POINT_COMPUTE)) return;
  vk_.vkCmdDispatch(commands_, attribs.ThreadGroupCountX, attribs.ThreadGroupCountY, attribs.ThreadGroupCountZ);
}

bool Context::HasUsablePipeline(const char* call, bool graphics) {
  Pipeline* pipeline = bound_.pipeline;
  // The null test comes first, as the rest uses the pointer. A pipeline with a handle passes at
  // once; without one, GetStatus(true) waits for it to be finished.
  if (pipeline && pipeline->IsGraphics() == graphics &&
      (pipeline->Handle() || pipeline->GetStatus(true) == PIPELINE_STATE_STATUS_READY)) {
    return true;
  }
  Reject(call, "no working pipeline of its kind is set");
  return false;
}

bool Context::PrepareDraw(const char* call) {
  // Has to be first, since the steps below use bound_.pipeline without a test.
  if (!HasUsablePipeline(call, true)) return false;
  // Formats that match also mean that the pass and its command buffer are still open, because
  // CommandsOutsidePass and InvalidateState clear drawPassFormats_ when they end a pass. An empty
  // optional equals no formats.
  const bool passGoesOn = barriers_.Empty() && drawPassFormats_ == bound_.pipeline->Formats();
  if (!passGoesOn && !OpenDrawPass(call)) return false;
  // Put as a negation so that NaN fails too. An empty viewport leaves the draw out without a
  // report.
  if (!(bound_.viewport.Width > 0 && bound_.viewport.Height > 0)) return false;
  if (!RecordPipeline(call, VK_PIPELINE_BIND_POINT_GRAPHICS)) return false;
  RecordDynamicState();
  RecordVertexBuffers();
  ++drawsSinceSubmit_;
  return true;
}

bool Context::OpenDrawPass(const char* call) {
  const std::optional<Attachments> attachments = SelectAttachments(bound_.pipeline->Formats());
  if (!attachments) {
    Reject(call, "the render targets are not those of the pipeline");
    return false;
  }
  // Copies and dispatches since the last draw may have taken what is still bound to other states.
  const Binding* binding = bound_.bindings[VK_PIPELINE_BIND_POINT_GRAPHICS];
  // A binding with another signature is passed over here; RecordResources rejects it if the
  // pipeline has slots to fill.
  if (binding && binding->GetSignature() == &bound_.pipeline->GetSignature()) binding->RequireStates(barriers_);
  for (const BoundBuffer& vertices : bound_.vertexBuffers) {
    if (vertices.buffer) Require(*vertices.buffer, RESOURCE_STATE_VERTEX_BUFFER);
  }
  // A pass that a clear has opened on the same attachments can go on, provided the calls above
  // added no barrier.
  if (!(barriers_.Empty() && pass_.IsOpenOn(*attachments)) && !OpenPass(*attachments)) return false;
  // Set only now, because OpenPass clears it on its way through CommandsOutsidePass.
  drawPassFormats_ = attachments->formats;
  drawPassExtent_ = attachments->extent;
  // The scissor was cut to the extent of the previous pass, which may differ.
  recorded_.scissor = false;
  return true;
}

// Bound targets that the pipeline has no format for stay out of the pass.
std::optional<Attachments> Context::SelectAttachments(const PassFormats& formats) const {
  Attachments attachments{.formats = formats};
  for (uint32_t slot = 0; slot < attachments.views.size(); ++slot) {
    const TEXTURE_FORMAT format = slot == Attachments::kDepthSlot ? formats.depth : formats.colors[slot];
    if (format == TEX_FORMAT_UNKNOWN) continue;
    TextureView* view = attachments.views[slot] = bound_.targets[slot];
    // Vulkan needs the attachments to agree with the pipeline in format and sample count. A
    // missing view fails as well when the pipeline has a format for its slot.
    if (!view || view->GetDesc().Format != format || view->Viewed().GetDesc().SampleCount != formats.samples) {
      return std::nullopt;
    }
  }
  const std::optional<VkExtent2D> extent = CommonExtent(attachments.views);
  // Reached when the pipeline has no format at all, which leaves no size for a pass.
  if (!extent) return std::nullopt;
  attachments.extent = *extent;
  return attachments;
}

bool Context::OpenPass(const Attachments& attachments) {
  for (const TextureView* view : attachments.views) {
    // Done before CommandsOutsidePass, so that the barriers go in ahead of the pass. This also
    // takes over the semaphore of an image that was bound with mode NONE.
    if (view) Require(view->Viewed(), view->StateInUse());
  }
  return pass_.Begin(CommandsOutsidePass(), attachments);
}

bool Context::RecordPipeline(const char* call, VkPipelineBindPoint point) {
  VkPipeline handle = bound_.pipeline->Handle();
  if (std::exchange(recorded_.pipelines[point], handle) != handle) vk_.vkCmdBindPipeline(commands_, point, handle);
  // A pipeline without slots needs no binding, so none is asked for.
  return bound_.pipeline->GetSignature().Slots().empty() || RecordResources(call, point);
}

bool Context::RecordResources(const char* call, VkPipelineBindPoint point) {
  const Signature& signature = bound_.pipeline->GetSignature();
  Binding* binding = bound_.bindings[point];
  // Signatures are compared by address: one with equal contents that is another object does not
  // match.
  if (!binding || binding->GetSignature() != &signature) {
    Reject(call, "no binding of the pipeline's layout is committed");
    return false;
  }
  // Push constants are not tracked in Recorded, so they are written again for each draw or
  // dispatch that has them.
  if (const VkPushConstantRange& range = signature.InlineRange(); range.size != 0) {
    vk_.vkCmdPushConstants(commands_, signature.Layout(), range.stageFlags, 0, range.size, binding->InlineWords());
  }
  if (!signature.HasDescriptors()) return true;

  VkDescriptorSet set = binding->CurrentSet(descriptorScratch_);
  if (!set) return false;
  RecordedSet& recorded = recorded_.sets[point];
  bool changed = std::exchange(recorded.set, set) != set;
  uint32_t count = 0;
  for (const Buffer* buffer : binding->ConstantBuffers()) {
    // The exchange has to run for each buffer, as the array is also what Vulkan is given. If a
    // buffer moves from offset 0 to 256, the same set is bound again with the new offset.
    changed |= std::exchange(recorded.offsets[count++], buffer->Offset()) != buffer->Offset();
  }
  if (changed)
    vk_.vkCmdBindDescriptorSets(commands_, point, signature.Layout(), 0, 1, &set, count, recorded.offsets.data());
  return true;
}

void Context::RecordDynamicState() {
  if (!std::exchange(recorded_.viewport, true)) {
    const VkViewport viewport = ToVkViewport(bound_.viewport);
    vk_.vkCmdSetViewport(commands_, 0, 1, &viewport);
  }
  // Three things make it stale: a new rectangle, a new pass, and a pipeline that differs in its
  // use of the scissor. Vulkan has no way to switch the test off, so a pipeline without it gets
  // the whole pass.
  if (!recorded_.scissor || scissorTest_ != bound_.pipeline->UsesScissor()) {
    recorded_.scissor = true;
    scissorTest_ = bound_.pipeline->UsesScissor();
    const VkRect2D scissor = scissorTest_ ? Clip(bound_.scissor, drawPassExtent_) : VkRect2D{.extent = drawPassExtent_};
    vk_.vkCmdSetScissor(commands_, 0, 1, &scissor);
  }
  if (!std::exchange(recorded_.stencilRef, true)) {
    vk_.vkCmdSetStencilReference(commands_, VK_STENCIL_FACE_FRONT_AND_BACK, bound_.stencilRef);
  }
  if (!std::exchange(recorded_.blendFactors, true)) vk_.vkCmdSetBlendConstants(commands_, bound_.blendFactors.data());
}

void Context::RecordVertexBuffers() {
  for (uint32_t slot = 0; slot < bound_.vertexBufferEnd; ++slot) {
    // An empty slot keeps what the command buffer had there.
    if (!bound_.vertexBuffers[slot].buffer) continue;
    const RecordedBuffer place = bound_.vertexBuffers[slot].Place();
    if (std::exchange(recorded_.vertexBuffers[slot], place) == place) continue;
    vk_.vkCmdBindVertexBuffers(commands_, slot, 1, &place.buffer, &place.offset);
  }
}

// A render pass takes its attachments to their states itself, so a clear's transition mode changes nothing.
void Context::ClearRenderTarget(ITextureView* view, const float* rgba, RESOURCE_STATE_TRANSITION_MODE) {
  if (!view || !IsViewOfType(view, TEXTURE_VIEW_RENDER_TARGET)) return Reject(__func__, "no render-target view");
  Clear(*static_cast<TextureView*>(view), 0, VK_IMAGE_ASPECT_COLOR_BIT,
        {.color = {{rgba[0], rgba[1], rgba[2], rgba[3]}}});
}

void Context::ClearDepthStencil(ITextureView* cleared, CLEAR_DEPTH_STENCIL_FLAGS flags, float depth, uint8_t stencil,
                                RESOURCE_STATE_TRANSITION_MODE) {
  auto* view = static_cast<TextureView*>(cleared);
  if (!view || !IsViewOfType(view, TEXTURE_VIEW_DEPTH_STENCIL)) return Reject(__func__, "no depth-stencil view");
  VkImageAspectFlags aspects = 0;
  if (flags & CLEAR_DEPTH_FLAG) aspects |= VK_IMAGE_ASPECT_DEPTH_BIT;
  // A stencil clear on a format without stencil is dropped, and if no aspect is left no pass is
  // opened.
  if (flags & CLEAR_STENCIL_FLAG) aspects |= view->Viewed().Aspects() & VK_IMAGE_ASPECT_STENCIL_BIT;
  // NaN fails the comparison and becomes 0.
  const float inRange = depth > 0 ? std::min(depth, 1.0f) : 0.0f;
  if (aspects != 0) Clear(*view, Attachments::kDepthSlot, aspects, {.depthStencil = {inRange, stencil}});
}

// In the open pass if that covers the view, else in a pass of its own with the view in `slot`.
void Context::Clear(TextureView& view, uint32_t slot, VkImageAspectFlags aspects, const VkClearValue& value) {
  // SlotCovering may name another slot than the one asked for: a view that the pass has as its
  // third target is cleared at index 2.
  const std::optional<uint32_t> openSlot = barriers_.Empty() ? pass_.SlotCovering(view) : std::nullopt;
  if (!openSlot) {
    Attachments alone{.formats = {.samples = static_cast<uint8_t>(view.Viewed().GetDesc().SampleCount)},
                      .extent = view.Extent()};
    alone.views[slot] = &view;
    if (slot == Attachments::kDepthSlot) {
      alone.formats.depth = view.GetDesc().Format;
    } else {
      // Colour clears come with slot 0 and colorCount starts at 0, so the format lands beside its
      // view.
      alone.formats.colors[alone.formats.colorCount++] = view.GetDesc().Format;
    }
    if (!OpenPass(alone)) return;
  }
  // Vulkan ignores the colour index when depth or stencil is cleared, so 0 will do.
  const VkClearAttachment attachment{aspects, slot == Attachments::kDepthSlot ? 0 : openSlot.value_or(slot), value};
  const VkClearRect whole{.rect = {.extent = view.Extent()}, .layerCount = 1};
  vk_.vkCmdClearAttachments(commands_, 1, &attachment, 1, &whole);
}

}  // namespace Diligent::vulkan
