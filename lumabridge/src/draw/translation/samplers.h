#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include <Diligent/forward.h>
#include <Diligent/object.h>
#include <Diligent/sampler.h>
#include <rex/graphics/shader.h>

namespace lumabridge {

// All that decides a sampler.
struct SamplerRequest {
  rex::graphics::xenos::TextureFetch fetch;
  rex::graphics::SamplerBinding binding;
  float lodBias = 0;
  int32_t anisotropyOverride = -1;  // An xenos::Anisotropy; anything else is none.
  bool packedDepth = false;         // The texels are a depth's bytes, which must not be mixed.

  bool operator==(const SamplerRequest&) const = default;
};

// The host samplers of the game's draws: one for each distinct state, kept to the end.
class SamplerCache {
 public:
  explicit SamplerCache(Diligent::IRenderDevice* device);

  // Null for a state that could not be made, which is not tried again.
  [[nodiscard]] Diligent::ISampler* Get(const SamplerRequest& request);

 private:
  static constexpr uint32_t kRecentBits = 7;

  struct Recent {
    SamplerRequest request;
    Diligent::ISampler* sampler = nullptr;
  };

  [[nodiscard]] Diligent::ISampler* FindOrCreate(const SamplerRequest& request);

  Diligent::IRenderDevice* const device_;
  const uint32_t maxAnisotropy_;
  std::array<Recent, 1 << kRecentBits> recent_;  // By the binding.
  std::unordered_map<uint64_t, Diligent::RefCntAutoPtr<Diligent::ISampler>> samplers_;
};

}  // namespace lumabridge
