#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "lumabridge/src/draw/translation/host_draw.h"

namespace lumabridge {

class RecordQueue;

// The operations that a draw makes on the immediate context, each through the record stage. Arguments are copied; the
// objects that they point to must live until the batch has run.
class RecordedContext {
 public:
  struct MappedBuffer {
    Diligent::IBuffer* buffer = nullptr;
    void* data = nullptr;  // Null when the buffer could not be mapped.
    size_t size = 0;
  };

  explicit RecordedContext(RecordQueue& queue) : queue_(queue) {}

  // For a dynamic buffer, all of which is to be written before Unmap.
  [[nodiscard]] MappedBuffer MapDiscard(Diligent::IBuffer* buffer);
  void Unmap(const MappedBuffer& mapped);
  // The two, around a copy.
  void Write(Diligent::IBuffer* buffer, std::span<const std::byte> bytes);

  void SetTexture(Diligent::IShaderResourceVariable* variable, Diligent::ITextureView* view);
  void SetSampler(Diligent::IShaderResourceVariable* variable, Diligent::ISampler* sampler);
  void SetRenderTargets(const TargetViews& views);
  void SetPipelineState(Diligent::IPipelineState* pipeline);

  // Unless `changed`, these commit only when one of the textures has to be made readable.
  void CommitBindingSet(const PipelineCache::BindingSet& set, bool changed);
  void CommitPipelineBindings(const PipelineCache::Entry& pipeline, bool changed);

  void SetViewport(const Diligent::Viewport& viewport);
  void SetScissor(const Diligent::Rect& scissor);
  void SetStencilRef(uint8_t reference);
  void SetBlendFactors(const std::array<float, 4>& rgba);

  void DrawIndexed(Diligent::IBuffer* indices, uint64_t offset, const Diligent::DrawIndexedAttribs& attribs);
  void Draw(const Diligent::DrawAttribs& attribs);
  // Whichever of the two the call needs.
  void Issue(const DrawCall& call);

 private:
  RecordQueue& queue_;
};

}  // namespace lumabridge
