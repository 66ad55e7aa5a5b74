#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include <Diligent/buffer.h>
#include <rex/graphics/system_constants.h>

#include "lumabridge/src/draw/translation/constant_rewrites.h"
#include "lumabridge/src/draw/translation/recorded_context.h"

namespace lumabridge {

// The float constants that a draw gave its vertex shader, with the register of each.
struct VertexConstants {
  std::span<const FloatConstant> values;
  std::span<const uint8_t> registers;
};

// The constant buffers through which translated shaders read the guest's state.
class DrawConstants {
 public:
  DrawConstants(const Profile& profile, const rex::graphics::RegisterFile& registers, Scale drawScale,
                DrawBindings& bindings, RecordedContext& context);
  // False when a buffer cannot be made.
  [[nodiscard]] bool Initialize(Diligent::IRenderDevice* device);

  // What every pipeline binds, given the mirror of guest memory.
  [[nodiscard]] PipelineCache::Buffers Buffers(Diligent::IBufferView* guestMemory = nullptr) const;

  // What the draw has no use for stays as it was, and so do the textures' fields with `sameBindings`.
  void FillSystemConstants(const HostDraw& draw, bool sameBindings);
  [[nodiscard]] const rex::graphics::SystemConstants& System() const { return system_; }

  void Upload(const HostDraw& draw, uint64_t frame);
  // For when the shared buffers were written by another, or the engine's frame has ended.
  void ForgetUploads() { boolLoopFrame_.reset(); }

  // Those of the last upload; empty unless its request wanted object motion or the view's draws.
  [[nodiscard]] VertexConstants KeptVertexConstants() const {
    return {std::span(vertexFloats_).first(keptCount_), std::span(keptRegisters_).first(keptCount_)};
  }

 private:
  using FloatConstants = std::array<FloatConstant, rex::graphics::xenos::kFloatConstantsPerStage>;

  void FillIndexing(const rex::graphics::ProcessedPrimitive& primitive);
  void FillPoints(const rex::graphics::PixelRect& viewport);
  void FillTextures(uint32_t textureMask);
  void FillOutput(const HostDraw& draw);
  void UploadFloats(const PipelineCache::Stage& stage, FloatConstants& packed);
  void KeepVertexConstants(const rex::graphics::ShaderAnalysis& shader);
  void UploadBoolsAndLoops(uint64_t frame);

  const rex::graphics::RegisterFile& registers_;
  const Scale drawScale_;
  DrawBindings& bindings_;
  RecordedContext& context_;
  ConstantRewrites rewrites_;

  Diligent::RefCntAutoPtr<Diligent::IBuffer> systemConstants_;
  Diligent::RefCntAutoPtr<Diligent::IBuffer> boolLoopConstants_;
  Diligent::RefCntAutoPtr<Diligent::IBuffer> fetchConstants_;
  Diligent::RefCntAutoPtr<Diligent::IBuffer> motionConstants_;

  rex::graphics::SystemConstants system_;
  FloatConstants vertexFloats_{};
  FloatConstants pixelFloats_{};
  std::array<uint8_t, rex::graphics::xenos::kFloatConstantsPerStage> keptRegisters_{};
  size_t keptCount_ = 0;
  // As last uploaded. A dynamic buffer's contents last for one frame.
  std::array<uint32_t, rex::graphics::reg::kBoolLoopConstantWords> boolsAndLoops_{};
  std::optional<uint64_t> boolLoopFrame_;
};

}  // namespace lumabridge
