/*
 * Supplies index buffers for draws whose indices are converted or built in. The pointer handed out
 * for converted indices leads into CPU staging memory, Upload sends the newly used part to the GPU
 * buffer at the same offsets, and IndexBufferFor turns a handle back into a buffer and offset.
 * used_ and uploaded_ only grow within a frame; ResetFrame returns both to zero and so ends the
 * life of the frame's handles.
 */
#include "lumabridge/src/resources/primitives.h"

#include <Diligent/device_context.h>
#include <Diligent/render_device.h>
#include <rex/logging.h>

#include "base/bytes.h"
#include "lumabridge/src/record_queue.h"
#include "lumabridge/src/resources/guest_memory.h"

namespace lumabridge {

using namespace Diligent;
using rex::graphics::IndexBufferType;

Primitives::Primitives(const rex::graphics::RegisterFile& registers, GuestMemory& guestMemory, IRenderDevice* device,
                       RecordQueue& recordQueue)
    : PrimitiveProcessor(registers, guestMemory),
      guestMemory_(guestMemory),
      device_(device),
      recordQueue_(recordQueue) {}

bool Primitives::Initialize() {
  if (!InitializeCommon({.full32BitIndices = true})) return false;
  device_->CreateBuffer(
      {.Name = "Lumabridge converted indices", .Size = kConvertedBytes, .BindFlags = BIND_INDEX_BUFFER}, nullptr,
      &convertedBuffer_);
  staging_ = std::make_unique<uint8_t[]>(kConvertedBytes);
  return convertedBuffer_ != nullptr;
}

bool Primitives::InitializeBuiltinIndexBuffer(size_t bytes, std::function<void(void*)> fill) {
  // An immutable buffer must get its contents at creation, so the indices are first written to CPU
  // memory.
  base::Bytes indices(bytes);
  fill(indices.data());
  const BufferData data{indices.data(), bytes};
  device_->CreateBuffer(
      {.Name = "Lumabridge built-in indices", .Size = bytes, .BindFlags = BIND_INDEX_BUFFER, .Usage = USAGE_IMMUTABLE},
      &data, &builtinBuffer_);
  return builtinBuffer_ != nullptr;
}

void* Primitives::RequestHostConvertedIndexBufferForCurrentFrame(rex::graphics::xenos::IndexFormat format,
                                                                 uint32_t count, bool coalign, uint32_t guestAddress,
                                                                 uint64_t& handle) {
  constexpr uint32_t kCoalignment = 16;
  // Starts at a multiple of 4 bytes. With used_ at 6 and ten 16-bit indices, start is 8 and end is
  // 28, or 44 with room for coalignment.
  const uint64_t start = base::AlignUp(used_, sizeof(uint32_t));
  const uint64_t end = start + uint64_t{count} * IndexBytes(format) + (coalign ? kCoalignment : 0);
  if (end > kConvertedBytes) {
    rex::LogError("[lumabridge] converted indices: the frame needs more than {} MB", kConvertedBytes >> 20);
    return nullptr;
  }

  // Gives the returned pointer the same remainder modulo 16 as the guest address. If the guest
  // address ends in 0xC and the staging address in 0x4, the shift is 8. It is at most 15, so it
  // fits in the 16 extra bytes. The subtraction may wrap, which does no harm because 16 divides
  // the range of the unsigned type.
  const uint64_t shift =
      coalign ? (guestAddress - reinterpret_cast<uintptr_t>(staging_.get() + start)) % kCoalignment : 0;
  used_ = static_cast<uint32_t>(end);
  handle = requestOffsets_.size();
  requestOffsets_.push_back(start + shift);
  return staging_.get() + start + shift;
}

bool Primitives::Upload() {
  if (used_ <= uploaded_) return false;
  // Takes the old mark and moves it in one step: from 100 uploaded and 260 used come offset 100
  // and length 160.
  const uint32_t offset = std::exchange(uploaded_, used_);
  const uint32_t length = used_ - offset;
  const void* data = staging_.get() + offset;
  // While the queue records, the command gets its own copy, since staging_ is overwritten by
  // conversions after ResetFrame.
  if (recordQueue_.Recording()) data = recordQueue_.CopyData(data, length);
  recordQueue_.Run([=, buffer = convertedBuffer_](IDeviceContext* context) {
    context->UpdateBuffer(buffer, offset, length, data, RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
  });
  return true;
}

Primitives::IndexBuffer Primitives::IndexBufferFor(const rex::graphics::ProcessedPrimitive& primitive) const {
  switch (primitive.indexBufferType) {
    case IndexBufferType::Guest: return {guestMemory_.Buffer(), primitive.guestIndexBase};
    case IndexBufferType::Converted: return {convertedBuffer_, requestOffsets_[primitive.hostIndexBufferHandle]};
    case IndexBufferType::Builtin:
    // Here the handle is itself the byte offset, not an index into requestOffsets_.
    case IndexBufferType::BuiltinForGuest: return {builtinBuffer_, primitive.hostIndexBufferHandle};
    case IndexBufferType::None: break;
  }
  return {};
}

void Primitives::ResetFrame() {
  used_ = uploaded_ = 0;
  requestOffsets_.clear();
}

}  // namespace lumabridge
