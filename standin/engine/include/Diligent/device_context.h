#pragma once

#include <Diligent/buffer.h>
#include <Diligent/texture.h>

namespace Diligent {

struct Viewport {
  float TopLeftX = 0;
  float TopLeftY = 0;
  float Width = 0;
  float Height = 0;
  float MinDepth = 0;
  float MaxDepth = 1;
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct DrawAttribs {
  uint32_t NumVertices = 0;
  uint32_t NumInstances = 1;
  uint32_t StartVertexLocation = 0;
};

struct DrawIndexedAttribs {
  uint32_t NumIndices = 0;
  VALUE_TYPE IndexType = VT_UNDEFINED;
  uint32_t NumInstances = 1;
  uint32_t FirstIndexLocation = 0;
  int32_t BaseVertex = 0;
};

struct DispatchComputeAttribs {
  uint32_t ThreadGroupCountX = 1;
  uint32_t ThreadGroupCountY = 1;
  uint32_t ThreadGroupCountZ = 1;
};

enum CLEAR_DEPTH_STENCIL_FLAGS : uint32_t { CLEAR_DEPTH_FLAG_NONE = 0, CLEAR_DEPTH_FLAG = 1, CLEAR_STENCIL_FLAG = 2 };
template <>
inline constexpr bool kIsFlagEnum<CLEAR_DEPTH_STENCIL_FLAGS> = true;

// One level of one slice. The textures have one texel size; a staging texture can only be the destination, and of
// a depth-stencil source it receives the depth, in 32 bits a texel.
struct CopyTextureAttribs {
  ITexture* pSrcTexture = nullptr;
  uint32_t SrcMipLevel = 0;
  uint32_t SrcSlice = 0;
  const Box* pSrcBox = nullptr;  // Null: the whole level.
  RESOURCE_STATE_TRANSITION_MODE SrcTextureTransitionMode = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;
  ITexture* pDstTexture = nullptr;
  uint32_t DstMipLevel = 0;
  uint32_t DstSlice = 0;
  uint32_t DstX = 0;
  uint32_t DstY = 0;
  RESOURCE_STATE_TRANSITION_MODE DstTextureTransitionMode = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;
};

// Takes a whole buffer or texture from its recorded state to a new one, which is recorded in turn.
struct StateTransitionDesc {
  IDeviceObject* pResource = nullptr;
  RESOURCE_STATE NewState = RESOURCE_STATE_UNKNOWN;
};

// Every submission to the GPU has a number, counted from 1.
class ICommandQueue {
 public:
  virtual uint64_t GetNextFenceValue() const = 0;
  virtual uint64_t GetCompletedFenceValue() = 0;

 protected:
  ~ICommandQueue() = default;
};

// Records work for the GPU; one thread at a time. What is set stays set through copies, dispatches, flushes and frame
// ends, and a render pass begins when a draw or a clear needs one. A call that cannot be right is reported and left
// out.
class IDeviceContext : public IObject {
 public:
  virtual void SetPipelineState(IPipelineState* pipeline) = 0;
  // Graphics and compute each keep their last binding. Dynamic buffers mapped again need no new commit.
  virtual void CommitShaderResources(IShaderResourceBinding* binding, RESOURCE_STATE_TRANSITION_MODE mode) = 0;
  // Null views leave their slots unused; (0, null, null) unbinds. The viewport becomes the whole target.
  virtual void SetRenderTargets(uint32_t count, ITextureView* const* targets, ITextureView* depthStencil,
                                RESOURCE_STATE_TRANSITION_MODE mode) = 0;
  // There is one viewport and one scissor rectangle. The target's size is not needed: pass 0.
  virtual void SetViewports(uint32_t count, const Viewport* viewports, uint32_t width, uint32_t height) = 0;
  virtual void SetScissorRects(uint32_t count, const Rect* rects, uint32_t width, uint32_t height) = 0;
  virtual void SetStencilRef(uint32_t reference) = 0;
  virtual void SetBlendFactors(const float* rgba) = 0;
  // Unbinds the other slots. Null `offsets` are zeros.
  virtual void SetVertexBuffers(uint32_t firstSlot, uint32_t count, IBuffer* const* buffers, const uint64_t* offsets,
                                RESOURCE_STATE_TRANSITION_MODE mode) = 0;
  virtual void SetIndexBuffer(IBuffer* buffer, uint64_t offset, RESOURCE_STATE_TRANSITION_MODE mode) = 0;

  virtual void Draw(const DrawAttribs& attribs) = 0;
  virtual void DrawIndexed(const DrawIndexedAttribs& attribs) = 0;
  virtual void DispatchCompute(const DispatchComputeAttribs& attribs) = 0;
  // The whole view, whatever the viewport and the scissor rectangle.
  virtual void ClearRenderTarget(ITextureView* view, const float* rgba, RESOURCE_STATE_TRANSITION_MODE mode) = 0;
  virtual void ClearDepthStencil(ITextureView* view, CLEAR_DEPTH_STENCIL_FLAGS flags, float depth, uint8_t stencil,
                                 RESOURCE_STATE_TRANSITION_MODE mode) = 0;

  // Writing with discard for a dynamic buffer, in every frame that uses it; reading for a staging buffer, after
  // WaitForIdle. `data` is null for anything else.
  virtual void MapBuffer(IBuffer* buffer, MAP_TYPE type, MAP_FLAGS flags, void*& data) = 0;
  virtual void UnmapBuffer(IBuffer* buffer, MAP_TYPE type) = 0;
  virtual void UpdateBuffer(IBuffer* buffer, uint64_t offset, uint64_t size, const void* data,
                            RESOURCE_STATE_TRANSITION_MODE mode) = 0;
  virtual void CopyBuffer(IBuffer* source, uint64_t sourceOffset, RESOURCE_STATE_TRANSITION_MODE sourceMode,
                          IBuffer* target, uint64_t targetOffset, uint64_t size,
                          RESOURCE_STATE_TRANSITION_MODE targetMode) = 0;
  virtual void UpdateTexture(ITexture* texture, uint32_t level, uint32_t slice, const Box& box,
                             const TextureSubResData& data, RESOURCE_STATE_TRANSITION_MODE bufferMode,
                             RESOURCE_STATE_TRANSITION_MODE textureMode) = 0;
  virtual void CopyTexture(const CopyTextureAttribs& attribs) = 0;
  // Reads a staging texture, after WaitForIdle.
  virtual void MapTextureSubresource(ITexture* texture, uint32_t level, uint32_t slice, MAP_TYPE type,
                                     MappedTextureSubresource& mapped) = 0;
  virtual void UnmapTextureSubresource(ITexture* texture, uint32_t level, uint32_t slice) = 0;
  virtual void TransitionResourceStates(uint32_t count, const StateTransitionDesc* transitions) = 0;

  // One occlusion query is open at a time. A query may span flushes and frames.
  virtual void BeginQuery(IQuery* query) = 0;
  virtual void EndQuery(IQuery* query) = 0;

  // The fence takes the value when the work up to the next flush is done.
  virtual void EnqueueSignal(IFence* fence, uint64_t value) = 0;
  virtual void Flush() = 0;
  // Flushes first.
  virtual void WaitForIdle() = 0;
  // Ends the life of the dynamic buffers' contents. A swap chain's Present calls it.
  virtual void FinishFrame() = 0;
  // Unsets everything; for after commands were recorded straight into the Vulkan command buffer.
  virtual void InvalidateState() = 0;

  // Holds back submissions until unlocked.
  virtual ICommandQueue* LockCommandQueue() = 0;
  virtual void UnlockCommandQueue() = 0;
};

}  // namespace Diligent
