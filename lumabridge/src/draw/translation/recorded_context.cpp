/*
 * Passes context operations to the record queue as closures, which may run later than the call.
 * Values are captured by copy, while buffers, views, variables, binding sets and pipeline entries
 * are captured by address and must outlive the batch. Buffer contents go through MapDiscard and
 * Unmap: into scratch memory while the queue records, or else straight into the mapped buffer. As
 * uploads, bindings and draws share one queue, a draw gets the values written before it even when
 * the same buffer is written again afterwards.
 */
#include "lumabridge/src/draw/translation/recorded_context.h"

#include <algorithm>
#include <cstring>

#include <Diligent/map_helper.h>
#include <Diligent/render_device.h>

#include "lumabridge/src/record_queue.h"

namespace lumabridge {
namespace {

using namespace Diligent;

constexpr size_t kConstantAlignment = 16;

// A null view and a texture whose state Diligent does not track need nothing. States are bit
// flags, so one that includes the readable bit among others is enough; for depth textures that bit
// is DEPTH_READ.
bool NeedsTransition(const ITextureView* view) {
  if (!view) return false;
  const ITexture* texture = view->GetTexture();
  const RESOURCE_STATE state = texture->GetState();
  const bool depth = (texture->GetDesc().BindFlags & BIND_DEPTH_STENCIL) != 0;
  return state != RESOURCE_STATE_UNKNOWN &&
         (state & (depth ? RESOURCE_STATE_DEPTH_READ : RESOURCE_STATE_SHADER_RESOURCE)) == 0;
}

// The variables are asked, because the slots' own record is ahead of the record thread.
bool StageNeedsTransition(const PipelineCache::Stage& stage) {
  return std::ranges::any_of(stage.textures, [](const auto& slot) {
    return slot.variable && NeedsTransition(static_cast<const ITextureView*>(slot.variable->Get()));
  });
}

void Commit(IDeviceContext* context, IShaderResourceBinding* binding, bool transition, bool changed) {
  // What was committed before still holds if the bindings are the same and every texture can be
  // read.
  if (!transition && !changed) return;
  context->CommitShaderResources(
      binding, transition ? RESOURCE_STATE_TRANSITION_MODE_TRANSITION : RESOURCE_STATE_TRANSITION_MODE_NONE);
}

}  // namespace

RecordedContext::MappedBuffer RecordedContext::MapDiscard(IBuffer* buffer) {
  MappedBuffer mapped{.buffer = buffer, .size = static_cast<size_t>(buffer->GetDesc().Size)};
  // Unmap asks this again to know where `data` points, so recording must not start or stop between
  // the two calls.
  if (queue_.Recording()) {
    mapped.data = queue_.Scratch(mapped.size, kConstantAlignment);
  } else {
    queue_.Sync();
    queue_.Context()->MapBuffer(buffer, MAP_WRITE, MAP_FLAG_DISCARD, mapped.data);
  }
  return mapped;
}

void RecordedContext::Unmap(const MappedBuffer& mapped) {
  if (!mapped.data) return;
  if (!queue_.Recording()) return queue_.Context()->UnmapBuffer(mapped.buffer, MAP_WRITE);
  // The scratch memory is read when this runs, so it must not be written after Unmap. The whole
  // buffer is copied, including bytes that the caller did not fill.
  queue_.Run(
      [mapped](IDeviceContext* context) { WriteDynamicBuffer(context, mapped.buffer, mapped.data, mapped.size); });
}

void RecordedContext::Write(IBuffer* buffer, std::span<const std::byte> bytes) {
  const MappedBuffer mapped = MapDiscard(buffer);
  // Copied before returning, so the caller's bytes may be temporary. Input that is too long is
  // cut: 4096 bytes for a buffer of 1024 copy 1024. Input that is too short leaves the rest
  // undefined.
  if (mapped.data) std::memcpy(mapped.data, bytes.data(), std::min(bytes.size(), mapped.size));
  Unmap(mapped);
}

void RecordedContext::SetTexture(IShaderResourceVariable* variable, ITextureView* view) {
  // Set in the queue's order, because setting it at once would change the texture under draws that
  // are recorded but have not run.
  queue_.Run([=](IDeviceContext*) { variable->Set(view); });
}

void RecordedContext::SetSampler(IShaderResourceVariable* variable, ISampler* sampler) {
  queue_.Run([=](IDeviceContext*) { variable->Set(sampler); });
}

void RecordedContext::SetRenderTargets(const TargetViews& views) {
  // `views` is copied whole, so the pointer to the colors leads into the closure's own array.
  queue_.Run([views](IDeviceContext* context) {
    context->SetRenderTargets(views.colorCount, views.colors.data(), views.depth,
                              RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
  });
}

void RecordedContext::SetPipelineState(IPipelineState* pipeline) {
  queue_.Run([pipeline](IDeviceContext* context) { context->SetPipelineState(pipeline); });
}

void RecordedContext::CommitBindingSet(const PipelineCache::BindingSet& set, bool changed) {
  queue_.Run([&set, changed](IDeviceContext* context) {
    // The states are looked at when this runs, after earlier recorded work has changed them. At
    // the time of the call they could be out of date.
    Commit(context, set.binding, std::ranges::any_of(set.textures, NeedsTransition), changed);
  });
}

void RecordedContext::CommitPipelineBindings(const PipelineCache::Entry& pipeline, bool changed) {
  queue_.Run([&pipeline, changed](IDeviceContext* context) {
    Commit(context, pipeline.binding, std::ranges::any_of(pipeline.stages, StageNeedsTransition), changed);
  });
}

void RecordedContext::SetViewport(const Viewport& viewport) {
  // With zeros for the target's size Diligent takes that of the bound render targets, so these
  // have to be set first. The same goes for the scissor.
  queue_.Run([viewport](IDeviceContext* context) { context->SetViewports(1, &viewport, 0, 0); });
}

void RecordedContext::SetScissor(const Rect& scissor) {
  queue_.Run([scissor](IDeviceContext* context) { context->SetScissorRects(1, &scissor, 0, 0); });
}

void RecordedContext::SetStencilRef(uint8_t reference) {
  queue_.Run([reference](IDeviceContext* context) { context->SetStencilRef(reference); });
}

void RecordedContext::SetBlendFactors(const std::array<float, 4>& rgba) {
  queue_.Run([rgba](IDeviceContext* context) { context->SetBlendFactors(rgba.data()); });
}

void RecordedContext::DrawIndexed(IBuffer* indices, uint64_t offset, const DrawIndexedAttribs& attribs) {
  queue_.Run([=](IDeviceContext* context) {
    // In one closure with the draw, so that no other index buffer can be bound between them.
    context->SetIndexBuffer(indices, offset, RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
    context->DrawIndexed(attribs);
  });
}

void RecordedContext::Draw(const DrawAttribs& attribs) {
  queue_.Run([attribs](IDeviceContext* context) { context->Draw(attribs); });
}

void RecordedContext::Issue(const DrawCall& call) {
  if (!call.indexBuffer) return Draw({.NumVertices = call.count});
  // The offset goes to the index buffer's binding in bytes, so the draw itself starts at index 0.
  DrawIndexed(call.indexBuffer, call.indexOffset, {.NumIndices = call.count, .IndexType = call.indexType});
}

}  // namespace lumabridge
