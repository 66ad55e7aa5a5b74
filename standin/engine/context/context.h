/*
 * Declares a device context that turns calls for state, drawing, copying and queries into Vulkan
 * commands. It keeps two pictures of the state: Bound holds what the caller asked for, and
 * Recorded what the open command buffer already has. A submission clears Recorded but leaves
 * Bound, so state carries over into the next command buffer. Resource states take another path, in
 * which Require gathers barriers and CommandsOutsidePass records them once the render pass has
 * ended.
 */
#pragma once

#include "standin/engine/context/dynamic_heap.h"
#include "standin/engine/context/pass_recorder.h"
#include "standin/engine/context/upload_heap.h"
#include "standin/engine/pipelines/binding.h"
#include "standin/engine/pipelines/pipeline.h"
#include "standin/engine/resources/query.h"

namespace Diligent::vulkan {

// Setting state only remembers it. A draw or a dispatch records what the command buffer still lacks.
// Submissions and queries are in context.cpp, drawing in drawing.cpp, and maps and copies in transfers.cpp.
class Context final : public IDeviceContextVk {
 public:
  Context(std::shared_ptr<Gpu> gpu, uint32_t dynamicPageSize);

  void SetPipelineState(IPipelineState* pipeline) override;
  void CommitShaderResources(IShaderResourceBinding* binding, RESOURCE_STATE_TRANSITION_MODE mode) override;
  void SetRenderTargets(uint32_t count, ITextureView* const* targets, ITextureView* depthStencil,
                        RESOURCE_STATE_TRANSITION_MODE mode) override;
  void SetViewports(uint32_t count, const Viewport* viewports, uint32_t width, uint32_t height) override;
  void SetScissorRects(uint32_t count, const Rect* rects, uint32_t width, uint32_t height) override;
  void SetStencilRef(uint32_t reference) override;
  void SetBlendFactors(const float* rgba) override;
  void SetVertexBuffers(uint32_t firstSlot, uint32_t count, IBuffer* const* buffers, const uint64_t* offsets,
                        RESOURCE_STATE_TRANSITION_MODE mode) override;
  void SetIndexBuffer(IBuffer* buffer, uint64_t offset, RESOURCE_STATE_TRANSITION_MODE mode) override;
  void Draw(const DrawAttribs& attribs) override;
  void DrawIndexed(const DrawIndexedAttribs& attribs) override;
  void DispatchCompute(const DispatchComputeAttribs& attribs) override;
  void ClearRenderTarget(ITextureView* view, const float* rgba, RESOURCE_STATE_TRANSITION_MODE mode) override;
  void ClearDepthStencil(ITextureView* view, CLEAR_DEPTH_STENCIL_FLAGS flags, float depth, uint8_t stencil,
                         RESOURCE_STATE_TRANSITION_MODE mode) override;

  void MapBuffer(IBuffer* buffer, MAP_TYPE type, MAP_FLAGS flags, void*& data) override;
  // Memory stays mapped and is coherent, so unmapping has nothing left to do.
  void UnmapBuffer(IBuffer*, MAP_TYPE) override {}
  void UnmapTextureSubresource(ITexture*, uint32_t, uint32_t) override {}
  void UpdateBuffer(IBuffer* buffer, uint64_t offset, uint64_t size, const void* data,
                    RESOURCE_STATE_TRANSITION_MODE mode) override;
  void CopyBuffer(IBuffer* source, uint64_t sourceOffset, RESOURCE_STATE_TRANSITION_MODE sourceMode, IBuffer* target,
                  uint64_t targetOffset, uint64_t size, RESOURCE_STATE_TRANSITION_MODE targetMode) override;
  void UpdateTexture(ITexture* texture, uint32_t level, uint32_t slice, const Box& box, const TextureSubResData& data,
                     RESOURCE_STATE_TRANSITION_MODE bufferMode, RESOURCE_STATE_TRANSITION_MODE textureMode) override;
  void CopyTexture(const CopyTextureAttribs& attribs) override;
  void MapTextureSubresource(ITexture* texture, uint32_t level, uint32_t slice, MAP_TYPE type,
                             MappedTextureSubresource& mapped) override;

  void TransitionResourceStates(uint32_t count, const StateTransitionDesc* transitions) override;
  void BeginQuery(IQuery* query) override;
  void EndQuery(IQuery* query) override;
  void EnqueueSignal(IFence* fence, uint64_t value) override;
  // Without a semaphore to signal, a flush with no open commands and no waiting barriers gives the
  // queue no command buffer.
  void Flush() override { Submit(VK_NULL_HANDLE); }
  void WaitForIdle() override;
  void FinishFrame() override;
  void InvalidateState() override;
  ICommandQueue* LockCommandQueue() override;
  void UnlockCommandQueue() override;
  VkCommandBuffer GetVkCommandBuffer() override;

  // For the swap chain: unbinds the targets and flushes with the image ready to be shown, then signals `done`.
  void HandOver(Texture& image, VkSemaphore done);

 private:
  // What the open command buffer has been told.
  struct RecordedSet {
    // The set is bound again when its handle or one of its offsets changes, so the two are
    // remembered together.
    VkDescriptorSet set = VK_NULL_HANDLE;
    std::array<uint32_t, Signature::kMaxConstantBuffers> offsets{};
  };
  // Compared as a whole: the same buffer at another offset counts as another place and is bound
  // again.
  struct RecordedBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    uint64_t offset = 0;

    bool operator==(const RecordedBuffer&) const = default;
  };
  // Default values mean "not recorded yet", so assigning {} makes the next draw bind all of this
  // again. A null handle differs from that of a working object, and a false flag asks for its
  // state to be set.
  struct Recorded {
    std::array<VkPipeline, 2> pipelines{};  // By bind point, like the sets.
    std::array<RecordedSet, 2> sets;
    std::array<RecordedBuffer, kMaxVertexBuffers> vertexBuffers;
    RecordedBuffer indexBuffer;
    VALUE_TYPE indexType = VT_UNDEFINED;
    bool viewport = false;
    bool scissor = false;
    bool stencilRef = false;
    bool blendFactors = false;
  };

  // What the caller has set.
  struct BoundBuffer {
    RefCntAutoPtr<Buffer> buffer;
    uint64_t offset = 0;

    // Worked out at the draw and not when the buffer is set, so that it follows a buffer whose own
    // offset has changed since. A buffer at 4096 that is bound with offset 256 is read from 4352.
    // The buffer must not be null.
    RecordedBuffer Place() const { return {buffer->Handle(), buffer->Offset() + offset}; }
  };
  // The objects are held by reference, so they stay alive while bound even if the caller lets go
  // of them.
  struct Bound {
    RefCntAutoPtr<Pipeline> pipeline;
    std::array<RefCntAutoPtr<Binding>, 2> bindings;  // By bind point.
    // The extra place is for the depth view, at Attachments::kDepthSlot.
    std::array<RefCntAutoPtr<TextureView>, MAX_RENDER_TARGETS + 1> targets;
    std::array<BoundBuffer, kMaxVertexBuffers> vertexBuffers;
    // One past the last slot of the latest SetVertexBuffers; a draw looks no further.
    uint32_t vertexBufferEnd = 0;
    BoundBuffer indexBuffer;
    Viewport viewport;
    // Unlimited until the caller sets one. Clip cuts it to the size of the pass before Vulkan sees
    // it.
    Rect scissor{0, 0, INT32_MAX, INT32_MAX};
    uint32_t stencilRef = 0;
    std::array<float, 4> blendFactors{};
  };

  ~Context() override;

  // The result holds until the next Submit, and a render pass may be open in it.
  VkCommandBuffer Commands();
  // Ends the render pass and records the pending barriers.
  VkCommandBuffer CommandsOutsidePass();
  void Submit(VkSemaphore signal);
  // Gathers a barrier without recording it. A draw or clear that finds one waiting cannot go on in
  // the open pass.
  void Require(Texture& texture, RESOURCE_STATE state,
               RESOURCE_STATE_TRANSITION_MODE mode = RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
  void Require(Buffer& buffer, RESOURCE_STATE state,
               RESOURCE_STATE_TRANSITION_MODE mode = RESOURCE_STATE_TRANSITION_MODE_TRANSITION) {
    if (mode != RESOURCE_STATE_TRANSITION_MODE_NONE) barriers_.Require(buffer, state);
  }
  void Reject(const char* call, const char* reason);

  // When this or one of the steps below returns false, the draw or dispatch is left out.
  bool HasUsablePipeline(const char* call, bool graphics);
  bool PrepareDraw(const char* call);
  bool OpenDrawPass(const char* call);
  std::optional<Attachments> SelectAttachments(const PassFormats& formats) const;
  bool OpenPass(const Attachments& attachments);
  bool RecordPipeline(const char* call, VkPipelineBindPoint point);
  bool RecordResources(const char* call, VkPipelineBindPoint point);
  void RecordDynamicState();
  void RecordVertexBuffers();
  void Clear(TextureView& view, uint32_t slot, VkImageAspectFlags aspects, const VkClearValue& value);

  void CopyToStaging(const CopyTextureAttribs& attribs, VkBufferImageCopy region);

  // Members are built in this order and destroyed in reverse, so this has to come before vk_, the
  // heaps and the pass recorder, which are made from it.
  std::shared_ptr<Gpu> gpu_;
  const LogicalDevice& vk_;
  DynamicHeap dynamicHeap_;
  UploadHeap uploadHeap_;
  PassRecorder pass_;
  Barriers barriers_;
  // Null from a submission until the next command is wanted.
  VkCommandBuffer commands_ = VK_NULL_HANDLE;
  VkSemaphore imageAcquired_ = VK_NULL_HANDLE;  // The next submission waits for it.
  // PrepareDraw counts it up, and SetRenderTargets decides by it whether to flush.
  uint32_t drawsSinceSubmit_ = 0;
  // Kept until EndQuery, since each new command buffer has to resume it.
  RefCntAutoPtr<Query> openOcclusionQuery_;

  Bound bound_;
  Recorded recorded_;
  // The pass that draws go on in while targets and formats stay the same; none once another has begun.
  std::optional<PassFormats> drawPassFormats_;
  // The size that the attachments of that pass have in common, to which the scissor is cut.
  VkExtent2D drawPassExtent_{};
  // Whether the recorded scissor came from the caller's rectangle or covers the whole pass.
  // Pipelines differ in this, so a change of pipeline can make it stale.
  bool scissorTest_ = false;

  // Lent to Binding::CurrentSet and kept between draws, so that its memory can be used again.
  std::vector<DescriptorData> descriptorScratch_;
  std::vector<std::byte> discardedWrites_;  // Mapped in place of an exhausted dynamic heap.
  uint32_t rejections_ = 0;
};

}  // namespace Diligent::vulkan
