#pragma once

#include <Diligent/buffer.h>
#include <rex/graphics/primitive_processor.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace lumabridge {

class GuestMemory;
class RecordQueue;

// The index buffers of the draws that the host cannot draw as the guest gave them. For each draw: Process, then Upload,
// then bind IndexBufferFor. For the thread that executes commands.
class Primitives : public rex::graphics::PrimitiveProcessor {
 public:
  // The most that one frame can convert.
  static constexpr uint32_t kConvertedBytes = 32 << 20;

  struct IndexBuffer {
    Diligent::IBuffer* buffer = nullptr;  // None for a draw without indices.
    uint64_t offset = 0;
  };

  Primitives(const rex::graphics::RegisterFile& registers, GuestMemory& guestMemory, Diligent::IRenderDevice* device,
             RecordQueue& recordQueue);

  [[nodiscard]] bool Initialize();
  // Sends the indices converted since the last call; true when there were any.
  bool Upload();
  // For a primitive processed in this frame.
  [[nodiscard]] IndexBuffer IndexBufferFor(const rex::graphics::ProcessedPrimitive& primitive) const;
  void ResetFrame();

 protected:
  bool InitializeBuiltinIndexBuffer(size_t bytes, std::function<void(void*)> fill) override;
  void* RequestHostConvertedIndexBufferForCurrentFrame(rex::graphics::xenos::IndexFormat format, uint32_t count,
                                                       bool coalign, uint32_t guestAddress, uint64_t& handle) override;

 private:
  GuestMemory& guestMemory_;
  Diligent::IRenderDevice* const device_;
  RecordQueue& recordQueue_;
  Diligent::RefCntAutoPtr<Diligent::IBuffer> builtinBuffer_;
  Diligent::RefCntAutoPtr<Diligent::IBuffer> convertedBuffer_;
  std::unique_ptr<uint8_t[]> staging_;  // Byte for byte what convertedBuffer_ is to hold.
  uint32_t used_ = 0;
  uint32_t uploaded_ = 0;
  std::vector<uint64_t> requestOffsets_;  // By handle.
};

}  // namespace lumabridge
