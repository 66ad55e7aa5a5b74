/*
 * Gathers what translated shaders read besides textures and guest memory, and writes it to
 * constant buffers. FillSystemConstants derives the system block from the registers and the
 * prepared draw; Upload then writes that block, each stage's float constants, the bool and loop
 * words and the fetch constants, so it must come second. The system block lives on between draws,
 * and parts that a draw does not need keep their earlier values. Float constants are packed to
 * those the shader uses, and adapted to host texture sizes in that copy before they are written.
 */
#include "lumabridge/src/draw/translation/draw_constants.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include "lumabridge/src/draw/gpu_objects.h"
#include "lumabridge/src/draw/translation/bits.h"
#include "lumabridge/src/draw/translation/draw_bindings.h"

namespace lumabridge {
namespace {

using namespace rex::graphics;
using xenos::CompareFunction;

// Point sizes and limits are held in eighths of a pixel: a register value of 12 is 1.5 pixels.
constexpr float kPointSizeUnit = 1.0f / 8;
// Where alpha to coverage is drawn by blending, depth is written from this alpha on (D69).
constexpr float kCoveringAlpha = 0.5f;

// Builds the float from its exponent bits alone: 3 gives 130 in the exponent field, which is 8.0,
// and -1 gives 126, which is 0.5. This holds for exponents from -126 to 127.
float PowerOfTwo(int32_t exponent) {
  constexpr int32_t kExponentBias = 127;
  constexpr int32_t kMantissaBits = 23;
  return std::bit_cast<float>((exponent + kExponentBias) << kMantissaBits);
}

std::array<float, 2> Inverse(Scale scale) { return {1 / scale.x, 1 / scale.y}; }

SystemFlags FlagsFor(const RegisterFile& registers, const HostDraw& draw) {
  const ProcessedPrimitive& primitive = draw.primitive;
  const auto viewport = registers.Get<reg::PA_CL_VTE_CNTL>();
  SystemFlags flags;
  if (primitive.indexBufferType != IndexBufferType::None && primitive.indexBufferType != IndexBufferType::Builtin) {
    // Point and rectangle lists go through a host vertex shader of their own, so primitive reset
    // stays off for them even when the primitive asks for it.
    const bool expanded = primitive.hostVertexShaderType == HostVertexShaderType::PointList ||
                          primitive.hostVertexShaderType == HostVertexShaderType::RectangleList;
    flags.indexed = 1;
    flags.indices32Bit = registers.Get<reg::VGT_DRAW_INITIATOR>().indexFormat == xenos::IndexFormat::Int32;
    flags.primitiveReset = primitive.hostPrimitiveReset && !expanded;
  }
  flags.xyDividedByW = viewport.xyDividedByW;
  flags.zDividedByW = viewport.zDividedByW;
  flags.wNotReciprocal = viewport.wNotReciprocal;
  flags.polygonal = draw.state.polygonal;
  flags.line = IsPrimitiveLine(registers);
  flags.msaa = registers.Get<reg::RB_SURFACE_INFO>().msaa;
  flags.floatDepth = registers.Get<reg::RB_DEPTH_INFO>().format == xenos::DepthTargetFormat::D24FS8;
  for (uint32_t target = 0; target < xenos::kColorTargetCount; ++target) {
    if (registers.ColorInfo(target).format == xenos::ColorTargetFormat::k_8_8_8_8_GAMMA) {
      flags.gammaTargets |= 1u << target;
    }
  }
  return flags;
}

struct AlphaTest {
  CompareFunction function;
  float reference;
};

AlphaTest AlphaTestFor(const RegisterFile& registers, const HostDraw& draw) {
  const auto control = registers.Get<reg::RB_COLORCONTROL>();
  const AlphaTest game{control.alphaTest ? control.alphaFunction : CompareFunction::Always,
                       registers.Get<reg::RB_ALPHA_REF>()};
  // The threshold is raised only where blending replaces coverage and depth is written; without a
  // depth write, faint pixels can blend without hiding what is drawn later.
  if (!draw.state.blendByAlpha || !draw.description.depthWrite) return game;
  switch (game.function) {
    case CompareFunction::Always: return {CompareFunction::GreaterEqual, kCoveringAlpha};
    case CompareFunction::Greater:
    // The stricter limit wins: a reference of 0.2 becomes 0.5, while 0.7 stays. Other functions,
    // such as Less, keep the game's test, since a higher reference would not make them stricter.
    case CompareFunction::GreaterEqual: return {game.function, std::max(kCoveringAlpha, game.reference)};
    default: return game;
  }
}

// Calls `visit(first, count)` for each run of constants that the shader uses.
template <typename Visitor>
void ForEachUsedRun(const ShaderAnalysis& shader, Visitor visit) {
  uint32_t base = 0;
  for (uint64_t used : shader.floatConstants) {
    while (used != 0) {
      const auto first = static_cast<uint32_t>(std::countr_zero(used));
      // For used = 0b1101110, first is 1 and the run is 3 long. Adding 0b10 carries through it to
      // 0b1110000, and the AND leaves 0b1100000, so the next visit is (base + 5, 2). A run up to
      // bit 63 wraps to zero and ends the loop. A run that crosses into the next word is visited
      // in two parts.
      visit(base + first, static_cast<uint32_t>(std::countr_one(used >> first)));
      used &= used + (uint64_t{1} << first);  // The carry clears the run.
    }
    base += 64;
  }
}

}  // namespace

DrawConstants::DrawConstants(const Profile& profile, const RegisterFile& registers, Scale drawScale,
                             DrawBindings& bindings, RecordedContext& context)
    : registers_(registers),
      drawScale_(drawScale),
      bindings_(bindings),
      context_(context),
      rewrites_(profile, registers, bindings) {
  // The draw scale is fixed for the object's lifetime, so these two fields are set once and no
  // draw refills them.
  system_.drawScale = {drawScale.x, drawScale.y};
  system_.inverseDrawScale = Inverse(drawScale);
}

bool DrawConstants::Initialize(Diligent::IRenderDevice* device) {
  systemConstants_ = MakeConstantBuffer(device, "Lumabridge system constants", sizeof(system_));
  boolLoopConstants_ = MakeConstantBuffer(device, "Lumabridge bool/loop constants", sizeof(boolsAndLoops_));
  fetchConstants_ =
      MakeConstantBuffer(device, "Lumabridge fetch constants", reg::kFetchConstantWords * sizeof(uint32_t));
  motionConstants_ = MakeConstantBuffer(device, "Lumabridge motion constants", sizeof(FloatConstant));
  return systemConstants_ && boolLoopConstants_ && fetchConstants_ && motionConstants_;
}

PipelineCache::Buffers DrawConstants::Buffers(Diligent::IBufferView* guestMemory) const {
  return {guestMemory, systemConstants_, boolLoopConstants_, fetchConstants_, motionConstants_};
}

void DrawConstants::FillSystemConstants(const HostDraw& draw, bool sameBindings) {
  // Replaces all flags, so it must precede FillIndexing, which reads them, and FillOutput, which
  // adds the alpha function.
  system_.flags = FlagsFor(registers_, draw);
  FillIndexing(draw.primitive);
  system_.ndcScale = draw.guestViewport.ndcScale;
  system_.ndcOffset = draw.guestViewport.ndcOffset;
  system_.inverseTargetScale = Inverse(draw.reference->scale);
  if (draw.primitive.guestPrimitiveType == xenos::PrimitiveType::PointList) FillPoints(draw.guestViewport.rect);
  // With the same bindings, the swizzles, signs and scale bits left by the previous fill still
  // apply, and the lookups are saved.
  if (!sameBindings) FillTextures(draw.textureMask);
  FillOutput(draw);
}

void DrawConstants::FillIndexing(const ProcessedPrimitive& primitive) {
  if (system_.flags.indexed) system_.indexBase = primitive.guestIndexBase;
  // The reset index counts only with its flag, so it is zeroed otherwise and a stale register
  // value does not reach the buffer.
  system_.resetIndex = system_.flags.primitiveReset ? registers_.Get<reg::VGT_MULTI_PRIM_IB_RESET_INDX>().index : 0;
  system_.indexEndian = primitive.hostShaderIndexEndian;
  system_.lineLoopClosingIndex = primitive.lineLoopClosingIndex;
  system_.indexOffset = registers_[reg::VGT_INDX_OFFSET];
  system_.smallestIndex = registers_[reg::VGT_MIN_VTX_INDX];
  system_.largestIndex = registers_[reg::VGT_MAX_VTX_INDX];
  // The registers hold one less than the level, so 0 stands for level 1.
  system_.smallestTessellation = registers_.Get<reg::VGT_HOS_MIN_TESS_LEVEL>() + 1;
  system_.largestTessellation = registers_.Get<reg::VGT_HOS_MAX_TESS_LEVEL>() + 1;
}

void DrawConstants::FillPoints(const PixelRect& viewport) {
  const auto limits = registers_.Get<reg::PA_SU_POINT_MINMAX>();
  const auto size = registers_.Get<reg::PA_SU_POINT_SIZE>();
  const auto pixels = [](uint32_t eighths) { return static_cast<float>(eighths) * kPointSizeUnit; };
  system_.smallestPoint = pixels(limits.smallest);
  system_.largestPoint = pixels(limits.largest);
  system_.pointSize = {pixels(size.width), pixels(size.height)};
  system_.inverseViewportExtent = Inverse({static_cast<float>(viewport.width), static_cast<float>(viewport.height)});
}

void DrawConstants::FillTextures(uint32_t textureMask) {
  const bool scaled = drawScale_ != Scale{};
  // The scale bits are rebuilt from nothing, while swizzles and signs of slots outside the mask
  // keep their old values.
  system_.texturesAtRenderScale = 0;
  ForEachBit(textureMask, [&](uint32_t slot) {
    const xenos::TextureFetch fetch = registers_.TextureFetch(slot);
    const auto [swizzle, signs] = bindings_.SwizzleFor(slot, fetch);
    system_.SetTextureSwizzle(slot, swizzle);
    system_.textureSigns[slot] = signs;
    if (scaled && bindings_.ResolvedAtRenderScale(slot, fetch)) system_.texturesAtRenderScale |= 1u << slot;
  });
}

void DrawConstants::FillOutput(const HostDraw& draw) {
  const AlphaTest alphaTest = AlphaTestFor(registers_, draw);
  system_.flags.alphaFunction = alphaTest.function;
  system_.alphaReference = alphaTest.reference;

  const auto control = registers_.Get<reg::RB_COLORCONTROL>();
  const bool dithers = control.alphaToMask && !draw.state.blendByAlpha;
  // The on bit keeps offsets of 0 distinct from no dithering at all. Where blending stands in for
  // coverage, the whole field is 0.
  system_.alphaToMask = dithers ? SystemConstants::kAlphaToMaskOn | control.alphaToMaskOffsets : 0;
  for (uint32_t target = 0; target < xenos::kColorTargetCount; ++target) {
    system_.colorScales[target] = PowerOfTwo(registers_.ColorInfo(target).exponentBias);
  }
}

void DrawConstants::Upload(const HostDraw& draw, uint64_t frame) {
  context_.Write(systemConstants_, std::as_bytes(std::span(&system_, 1)));
  UploadFloats(draw.pipeline->Vertex(), vertexFloats_);
  UploadFloats(draw.pipeline->Pixel(), pixelFloats_);
  UploadBoolsAndLoops(frame);
  context_.Write(
      fetchConstants_,
      std::as_bytes(std::span(registers_.values).subspan(reg::SHADER_CONSTANT_FETCH_00_0, reg::kFetchConstantWords)));

  // Reset even when nothing is kept, so that an earlier draw's registers are not taken for this
  // one's.
  keptCount_ = 0;
  if (draw.request.objectMotion || draw.request.recordViewDraws) KeepVertexConstants(draw.vertexShader->Analysis());
}

void DrawConstants::UploadFloats(const PipelineCache::Stage& stage, FloatConstants& packed) {
  // A stage may have no shader, and a shader may use no float constants; neither needs a write.
  if (!stage.shader || stage.shader->Analysis().floatConstantCount == 0) return;
  const uint32_t* words = FloatConstantWords(registers_, stage.shader->Type());
  size_t filled = 0;
  ForEachUsedRun(stage.shader->Analysis(), [&](uint32_t first, uint32_t count) {
    // Closes the gaps between runs: with c0, c1 and c5 used, c5 lands in packed[2].
    std::memcpy(&packed[filled], words + first * std::tuple_size_v<FloatConstant>, count * sizeof(FloatConstant));
    filled += count;
  });
  const std::span<FloatConstant> used = std::span(packed).first(filled);
  // Must follow the packing, which would overwrite its replacements, and precede the write.
  rewrites_.Apply(*stage.shader, used);
  context_.Write(stage.floatConstants, std::as_bytes(used));
}

void DrawConstants::KeepVertexConstants(const ShaderAnalysis& shader) {
  ForEachUsedRun(shader, [this](uint32_t first, uint32_t count) {
    // Lists register numbers in the order that UploadFloats packs them, so for the same shader
    // entry i names the register behind packed constant i. A run of 2 from c5 appends 5 and 6.
    std::iota(&keptRegisters_[keptCount_], &keptRegisters_[keptCount_] + count, static_cast<uint8_t>(first));
    keptCount_ += count;
  });
}

void DrawConstants::UploadBoolsAndLoops(uint64_t frame) {
  const auto words = std::span(registers_.values).subspan(reg::SHADER_CONSTANT_BOOL_000_031, boolsAndLoops_.size());
  // Unchanged words are skipped only within a frame; the first upload of a new frame writes them
  // again.
  if (boolLoopFrame_ == frame && std::memcmp(words.data(), boolsAndLoops_.data(), words.size_bytes()) == 0) return;
  std::ranges::copy(words, boolsAndLoops_.begin());
  boolLoopFrame_ = frame;
  context_.Write(boolLoopConstants_, std::as_bytes(words));
}

}  // namespace lumabridge
