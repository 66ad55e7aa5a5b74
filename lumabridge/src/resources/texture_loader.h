#pragma once

#include <Diligent/buffer.h>
#include <Diligent/pipeline_state.h>
#include <rex/graphics/texture_cache.h>

#include <array>
#include <cstdint>
#include <optional>

#include "lumabridge/src/resources/host_format.h"

namespace lumabridge {

class GuestMemory;
class RecordQueue;

struct TextureParts {
  bool base = false;
  bool mips = false;
};

// The load pass: converts guest textures on the GPU, straight from the guest memory mirror.
class TextureLoader {
 public:
  TextureLoader(GuestMemory& guestMemory, Diligent::IRenderDevice* device, RecordQueue& recordQueue)
      : guestMemory_(guestMemory), device_(device), recordQueue_(recordQueue) {}

  // Makes a pipeline for each load shader, and logs those that fail.
  void Initialize();
  [[nodiscard]] bool CanLoad(const HostFormat& host) const;

  // Issues the conversion of the parts, whose guest bytes the mirror holds, as one operation of the record stage.
  // Gives the converted bytes, or nothing on failure.
  [[nodiscard]] std::optional<uint64_t> LoadLevels(Diligent::ITexture* texture, const rex::graphics::TextureKey& key,
                                                   const rex::graphics::TextureLayout& layout, const HostFormat& host,
                                                   TextureParts parts);

 private:
  // Whole, or empty.
  struct LoadPipeline {
    Diligent::RefCntAutoPtr<Diligent::IPipelineState> state;
    Diligent::RefCntAutoPtr<Diligent::IShaderResourceBinding> binding;
    Diligent::IShaderResourceVariable* destination = nullptr;
    Diligent::IShaderResourceVariable* source = nullptr;
    Diligent::IShaderResourceVariable* constants = nullptr;
  };
  struct LoadWork;

  [[nodiscard]] LoadPipeline MakePipeline(const rex::graphics::LoadShaderInfo& info) const;
  [[nodiscard]] bool ReserveScratch(uint64_t bytes);
  [[nodiscard]] Diligent::RefCntAutoPtr<Diligent::IBufferView> SourceView(uint32_t address, uint32_t length) const;

  GuestMemory& guestMemory_;
  Diligent::IRenderDevice* const device_;
  RecordQueue& recordQueue_;
  std::array<LoadPipeline, rex::graphics::kLoadShaderSlots> pipelines_;
  Diligent::RefCntAutoPtr<Diligent::IBuffer> scratch_;  // Only grows.
};

}  // namespace lumabridge
