/*
 * Replaces shader constants that depend on a texture's size when the host keeps that texture at
 * another size than the guest's. Apply takes constants already packed for one shader and tries the
 * profile's size records, then its offset records, stopping in each list at the first that fits. A
 * record only names a candidate: the shader must fetch the texture, a resolve must stand for it,
 * and the register values must look like a size or like texel offsets. Tests read the registers
 * and replacements go to the packed copy, so the guest's own values stay untouched.
 */
#include "lumabridge/src/draw/translation/constant_rewrites.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <ranges>

#include <rex/logging.h>

#include "lumabridge/src/draw/pipelines/stored_records.h"
#include "lumabridge/src/draw/translation/draw_bindings.h"
#include "lumabridge/src/flags.h"
#include "lumabridge/src/resources/resolved_textures.h"

REX_DEFINE_FLAG(bool, lumabridge_texel_offset_constants, true, lumabridge::kFlagCategory,
                "For a game whose profile lists them (D143): a filter's sample offsets in a texture's texels follow "
                "the texture's size on the host (a shadow map drawn larger keeps its samples neighbours); false = the "
                "game's offsets");

namespace lumabridge {
namespace {

using namespace rex::graphics;

// Bounds the fixed array in RewriteOffsets; a record with a larger count is refused there.
constexpr uint32_t kMostOffsetConstants = 8;

FloatConstant SizeConstant(uint32_t width, uint32_t height) {
  const auto x = static_cast<float>(width);
  const auto y = static_cast<float>(height);
  return {x, y, 1 / x, 1 / y};
}

// The tolerance is relative, so it suits both a width and its inverse: 1280 may be off by about
// 0.0128, and 1/1280 by the same proportion.
bool NearlyEqual(float value, float expected) { return std::abs(value - expected) <= expected * 0.00001f; }

// Whether a texture coordinate spans a few whole texels.
bool IsTexelOffset(float value, uint32_t size) {
  constexpr float kFarthest = 8.5f;
  // With a size of 1024, the value 2/1024 gives 2 texels and passes, while 0.5/1024 lies half a
  // texel from a whole number and fails. The allowed error is 0.001 texel up to one texel and
  // grows with the distance, to 0.008 at eight.
  const float texels = value * static_cast<float>(size);
  return std::abs(texels) <= kFarthest &&
         std::abs(texels - std::round(texels)) <= std::max(std::abs(texels), 1.0f) * 0.001f;
}

bool AreTexelOffsets(std::span<const FloatConstant> constants, const ResolvedTexture& texture) {
  bool anyOffset = false;
  for (const float value : constants | std::views::join) {
    // A component may be an offset along either axis, so a match with the width or the height is
    // enough. One component that matches neither rejects the whole set.
    if (!IsTexelOffset(value, texture.guestWidth) && !IsTexelOffset(value, texture.guestHeight)) return false;
    anyOffset |= value != 0;
  }
  // Zeros pass the test for any size, so a set of nothing but zeros proves nothing and is refused.
  return anyOffset;
}

}  // namespace

const uint32_t* FloatConstantWords(const RegisterFile& registers, xenos::ShaderType type) {
  return &registers.values[type == xenos::ShaderType::Vertex ? reg::SHADER_CONSTANT_000_X : reg::SHADER_CONSTANT_256_X];
}

// One shader's constants: read from the registers, and replaced in the packed copy.
struct ConstantRewrites::Stage {
  const SpirvShader& shader;
  // Points at the stage's constant 0; constant n starts 4 * n words further on.
  const uint32_t* words;
  std::span<FloatConstant> packed;

  [[nodiscard]] const char* Name() const { return ShaderTypeName(shader.Type()); }
  [[nodiscard]] bool Uses(uint32_t number) const { return shader.Analysis().UsesFloatConstant(number); }

  [[nodiscard]] FloatConstant Read(uint32_t number) const {
    FloatConstant value;
    std::memcpy(&value, words + number * value.size(), sizeof(value));
    return value;
  }

  void Replace(uint32_t number, const FloatConstant& value) const {
    // A record may cover constants that the shader does not use, and those have no place in the
    // packed copy.
    if (!Uses(number)) return;
    const auto& used = shader.Analysis().floatConstants;
    // The place is the count of used constants with a lower number. If c0, c2, c5 and c70 are
    // used, c70 is bit 6 of the second word: no lower bit is set there, the first word adds 3, and
    // the value goes to packed[3].
    size_t place = std::popcount(used[number / 64] & ((uint64_t{1} << number % 64) - 1));
    for (const uint64_t earlier : std::span(used).first(number / 64)) place += std::popcount(earlier);
    packed[place] = value;
  }
};

ConstantRewrites::ConstantRewrites(const Profile& profile, const RegisterFile& registers, DrawBindings& bindings)
    : sizes_(profile.texture_size_constants),
      offsets_(REX_FLAG(lumabridge_texel_offset_constants) ? profile.sample_offset_constants
                                                           : std::span<const Profile::SampleOffsetConstants>()),
      registers_(registers),
      bindings_(bindings) {}

void ConstantRewrites::Apply(const SpirvShader& shader, std::span<FloatConstant> packed) {
  // Each record depends on a texture that the shader fetches, so without fetches none can apply.
  if (shader.Analysis().textureFetches == 0) return;
  const Stage stage{shader, FloatConstantWords(registers_, shader.Type()), packed};
  for (const auto& record : sizes_) {
    if (RewriteSize(stage, record)) break;
  }
  // These tests read the registers, so a size replaced above does not affect them; where both name
  // the same constant, the offset is written last.
  for (const auto& record : offsets_) {
    if (RewriteOffsets(stage, record)) break;
  }
}

const ResolvedTexture* ConstantRewrites::ResolveReadBy(const Stage& stage, Profile::ShaderType type, uint32_t slot) {
  // The slot is checked against the count before it is used as a shift distance or to read a fetch
  // constant.
  const bool fetched = static_cast<xenos::ShaderType>(type) == stage.shader.Type() &&
                       slot < xenos::kTextureFetchCount && ((stage.shader.Analysis().textureFetches >> slot) & 1);
  return fetched ? bindings_.ResolvedFor(registers_.TextureFetch(slot)) : nullptr;
}

bool ConstantRewrites::RewriteSize(const Stage& stage, const Profile::TextureSizeConstant& record) {
  if (record.constant >= xenos::kFloatConstantsPerStage || !stage.Uses(record.constant)) return false;
  const ResolvedTexture* texture = ResolveReadBy(stage, record.shader_type, record.fetch_constant);
  if (!texture || (texture->width == texture->guestWidth && texture->height == texture->guestHeight)) return false;
  const FloatConstant gameSize = SizeConstant(texture->guestWidth, texture->guestHeight);
  // The register must hold exactly this texture's width, height and their inverses at this draw,
  // since the game may keep something else there at other times.
  if (!std::ranges::equal(stage.Read(record.constant), gameSize, NearlyEqual)) return false;

  stage.Replace(record.constant, SizeConstant(texture->width, texture->height));
  if (sizeLog_.Take()) {
    rex::LogInfo(
        "[lumabridge] the {} shader's c{} holds the size of the texture at fetch constant {}: its host size {}x{} "
        "instead of the game's {}x{} (D93)",
        stage.Name(), record.constant, record.fetch_constant, texture->width, texture->height, texture->guestWidth,
        texture->guestHeight);
  }
  return true;
}

bool ConstantRewrites::RewriteOffsets(const Stage& stage, const Profile::SampleOffsetConstants& record) {
  const auto [type, first, count, slot] = record;
  // The limit is written as a subtraction because first + count could wrap for a huge first; count
  // is already known to be small here.
  if (count == 0 || count > kMostOffsetConstants || first > xenos::kFloatConstantsPerStage - count) return false;
  const auto numbers = std::views::iota(first, first + count);
  // One used constant is enough to go on. All of the record's constants are then read and judged
  // together, and Replace skips the unused ones.
  if (std::ranges::none_of(numbers, [&](uint32_t number) { return stage.Uses(number); })) return false;
  const ResolvedTexture* texture = ResolveReadBy(stage, type, slot);
  if (!texture || texture->guestWidth == 0 || texture->guestHeight == 0) return false;
  if (texture->width <= texture->guestWidth && texture->height <= texture->guestHeight) return false;

  std::array<FloatConstant, kMostOffsetConstants> values{};
  std::ranges::transform(numbers, values.begin(), [&](uint32_t number) { return stage.Read(number); });
  const FloatConstant& leading = values.front();
  if (!AreTexelOffsets(std::span(values).first(count), *texture)) {
    if (notOffsetsLog_.Take()) {
      rex::LogWarning(
          "[lumabridge] the {} shader's c{}-c{} (texture at fetch constant {}, {}x{}) are not offsets in its texels: "
          "{} {} {} {}... left as they are (D143)",
          stage.Name(), first, numbers.back(), slot, texture->guestWidth, texture->guestHeight, leading[0], leading[1],
          leading[2], leading[3]);
    }
    return false;
  }

  const auto guestWidth = static_cast<float>(texture->guestWidth);
  // The smaller ratio serves all components, since nothing tells which axis each belongs to. A
  // 1024x1024 texture held at 2048x4096 gives min(2, 4) = 2, so an offset of 1/1024 becomes
  // 1/2048, one host texel across the width.
  const float divisor = std::min(static_cast<float>(texture->width) / guestWidth,
                                 static_cast<float>(texture->height) / static_cast<float>(texture->guestHeight));
  for (const uint32_t number : numbers) {
    const auto [x, y, z, w] = values[number - first];
    stage.Replace(number, {x / divisor, y / divisor, z / divisor, w / divisor});
  }
  if (offsetsLog_.Take()) {
    rex::LogInfo(
        "[lumabridge] the {} shader's c{}-c{} hold sample offsets in texels of the texture at fetch constant {} ({} = "
        "{:.2f} texels of its {}x{}): divided by {:.4f}, its host size {}x{} (D143)",
        stage.Name(), first, numbers.back(), slot, leading[0], leading[0] * guestWidth, texture->guestWidth,
        texture->guestHeight, divisor, texture->width, texture->height);
  }
  return true;
}

}  // namespace lumabridge
