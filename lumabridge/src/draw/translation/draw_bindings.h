#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <Diligent/texture.h>
#include <rex/graphics/shader.h>

#include "lumabridge/src/draw/translation/samplers.h"

namespace lumabridge {

class GuestTextures;
class ResolvedTextures;
struct ResolvedTexture;

// Chooses what a shader's texture and sampler bindings are bound to: a resolve that stands for the guest memory, else
// the guest's texture, else a placeholder. Answers are kept by fetch constant until its words or the generation change.
class DrawBindings {
 public:
  using TextureFetch = rex::graphics::xenos::TextureFetch;

  enum Kind : uint8_t { kResolved, kGuest, kPlaceholder, kOtherDimension, kKindCount };
  using KindCounts = std::array<uint32_t, kKindCount>;

  // What choosing one draw's textures came to.
  struct DrawCounts {
    KindCounts kinds{};
    std::vector<uint32_t> guestReads;  // Addresses fetched from guest memory, where a resolve may once have stood.
    uint32_t resolveRead = 0;
  };

  // How the shader is to read a texture's components.
  struct Components {
    uint32_t swizzle = rex::graphics::xenos::kSwizzleZero;
    uint8_t signs = 0;
  };

  DrawBindings(Diligent::IRenderDevice* device, ResolvedTextures& resolvedTextures, GuestTextures& guestTextures);
  // False when a placeholder cannot be made.
  [[nodiscard]] bool Initialize();

  // Brings the generation up to date and returns it. While it stays the same, so does every answer below.
  uint64_t BeginDraw();
  void EndFrame() { ++generation_; }

  [[nodiscard]] Diligent::ITextureView* TextureFor(const rex::graphics::TextureBinding& binding,
                                                   const TextureFetch& fetch);
  [[nodiscard]] Diligent::ISampler* SamplerFor(const TextureFetch& fetch, rex::graphics::SamplerBinding binding,
                                               float lodBias);
  [[nodiscard]] Components SwizzleFor(uint32_t slot, const TextureFetch& fetch);
  // The resolve that a two-dimensional fetch reads, if any.
  [[nodiscard]] const ResolvedTexture* ResolvedFor(const TextureFetch& fetch);
  [[nodiscard]] bool ResolvedAtRenderScale(uint32_t slot, const TextureFetch& fetch);
  [[nodiscard]] static int32_t AnisotropyOverride();

  // TextureFor adds to the counts from here on.
  void StartCounting();
  [[nodiscard]] const DrawCounts& Counts() const { return drawCounts_; }
  // For a draw that repeats the bindings of an earlier one without asking again.
  void AddDrawStatistics(const DrawCounts& counts);

  // The id of the depth resolve whose packed copy was bound last, or 0.
  [[nodiscard]] uint32_t TakeResolveRead() { return std::exchange(resolveRead_, 0); }
  [[nodiscard]] KindCounts TakeFrameCounts() { return std::exchange(frameCounts_, {}); }

 private:
  static constexpr size_t kSlotCount = rex::graphics::xenos::kTextureFetchCount;
  static constexpr size_t kShapeCount = 3;  // Flat, volume and cube.

  struct Choice {
    Diligent::ITextureView* view = nullptr;
    Kind kind = kPlaceholder;
    bool readsGuestMemory = false;
    uint32_t resolveId = 0;
  };

  // What a fetch constant reads, whatever the binding.
  struct SlotFacts {
    Components components;
    bool resolvedAtRenderScale = false;
    bool packedDepth = false;
  };

  template <typename Answer>
  struct Cached {
    TextureFetch fetch;
    uint64_t generation = 0;
    Answer answer;
  };

  template <typename Answer, typename Compute>
  [[nodiscard]] const Answer& Lookup(Cached<Answer>& cached, const TextureFetch& fetch, Compute compute);
  [[nodiscard]] Choice ChooseTexture(const rex::graphics::TextureBinding& binding, const TextureFetch& fetch);
  [[nodiscard]] Choice ChooseResolved(ResolvedTexture& resolved, const TextureFetch& fetch);
  [[nodiscard]] const SlotFacts& FactsOf(uint32_t slot, const TextureFetch& fetch);
  [[nodiscard]] SlotFacts FindFacts(uint32_t slot, const TextureFetch& fetch);

  Diligent::IRenderDevice* const device_;
  ResolvedTextures& resolvedTextures_;
  GuestTextures& guestTextures_;
  SamplerCache samplers_;
  std::array<Diligent::RefCntAutoPtr<Diligent::ITextureView>, kShapeCount> placeholders_;
  Diligent::RefCntAutoPtr<Diligent::ITextureView> packedPlaceholder_;

  uint64_t generation_ = 1;
  uint64_t resolvedGenerationSeen_ = 0;
  uint64_t guestEpochSeen_ = 0;
  Cached<Choice> choices_[kSlotCount][kShapeCount][2];  // The last index is 1 for the signed binding.
  std::array<Cached<SlotFacts>, kSlotCount> facts_;

  DrawCounts drawCounts_;
  KindCounts frameCounts_{};
  uint32_t resolveRead_ = 0;
};

}  // namespace lumabridge
