/*
 * Chooses between a draw's generic pipeline and a variant made for the current values of the
 * system constants that its pixel shader reads. Prepare stores once per pipeline which words
 * matter and which of their bits. VariantFor masks and hashes those words for each draw, and
 * Create makes the variant when a key is new. Create relies on the values and the key that
 * VariantFor has just left in the specialization, so the two must run in that order for the same
 * draw.
 */
#include "lumabridge/src/draw/translation/pipeline_variants.h"

#include <array>
#include <bit>
#include <cstring>

#include <xxhash.h>

#include "lumabridge/src/draw/translation/bits.h"

namespace lumabridge {
namespace {

using rex::graphics::SystemConstants;
using Specialization = PipelineCache::Specialization;

// Counts in 32-bit words: index 3 reads bytes 12 to 15. The index is not checked against the size
// of the struct.
uint32_t WordOf(const SystemConstants& constants, uint32_t index) {
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<const std::byte*>(&constants) + index * sizeof(word), sizeof(word));
  return word;
}

// Every bit set but those that describe textures the shader does not fetch, which must not tell variants apart.
SystemConstants RelevantBits(uint32_t textureFetches) {
  std::array<uint8_t, sizeof(SystemConstants)> ones;
  ones.fill(UINT8_MAX);
  auto bits = std::bit_cast<SystemConstants>(ones);
  // The fill has set these three fields for every slot, so they are narrowed here. With
  // textureFetches 0b101, only slots 0 and 2 keep their sign and swizzle bits, and a change in
  // slot 1 leaves the key as it was.
  bits.texturesAtRenderScale = textureFetches;
  bits.textureSigns = {};
  bits.textureSwizzles = {};
  ForEachBit(textureFetches, [&](uint32_t slot) {
    bits.textureSigns[slot] = UINT8_MAX;
    bits.SetTextureSwizzle(slot, SystemConstants::kSwizzleMask);
  });
  return bits;
}

// Null when the values are new and the pipeline has all the variants that it may have.
PipelineCache::Variant* VariantFor(Specialization& specialization, const SystemConstants& constants) {
  auto& [state, table, masks, values, variants, lastKey, lastVariant] = specialization;
  for (size_t index = 0; index < table.size(); ++index) values[index] = WordOf(constants, table[index]) & masks[index];
  const uint64_t key = XXH3_64bits(values.data(), values.size() * sizeof(uint32_t));
  // Draws in a row with the same values skip the lookup.
  if (lastVariant && lastKey == key) return lastVariant;
  // Keys that are already there are still found at the limit. With 16 variants, a 17th set of
  // values gets null and so the generic pipeline.
  if (variants.size() >= PipelineVariants::kMostPerPipeline && !variants.contains(key)) return nullptr;
  lastKey = key;
  return lastVariant = &variants[key];
}

}  // namespace

Diligent::IPipelineState* PipelineVariants::SpecializedPipeline(const HostDraw& draw,
                                                                const SystemConstants& constants) {
  PipelineCache::Entry& entry = *draw.pipeline;
  // Prepare stands last because it may do work, which the cheaper tests spare.
  if (!draw.pixelShader || !shaders_.Specializes() || !entry.usesSignature || !Prepare(draw)) return entry.pipeline;

  ++statistics_.specializableDraws;
  PipelineCache::Variant* variant = VariantFor(entry.specialization, constants);
  if (!variant || variant->failed) return entry.pipeline;
  // If the shader is still pending, the variant stays empty but not failed, and the next draw with
  // these values tries again.
  if (!variant->pipeline) Create(draw, *variant);
  if (!pipelines_.VariantReady(*variant)) return entry.pipeline;
  ++statistics_.specializedDraws;
  return variant->pipeline;
}

// Whether the pipeline's table of words is known, and not empty.
bool PipelineVariants::Prepare(const HostDraw& draw) {
  using enum Specialization::State;
  Specialization& specialization = draw.pipeline->specialization;
  if (specialization.state != kUnprepared) return specialization.state == kPrepared;
  const std::vector<uint32_t>* table = shaders_.SpecializationTable(*draw.pixelShader, draw.keys.pixel);
  // The state stays kUnprepared, so a later draw asks again.
  if (!table) return false;

  const SystemConstants relevant = RelevantBits(draw.pixelShader->Analysis().textureFetches);
  // Runs once per pipeline, as the state changes below. masks, table and values share their
  // indices, and a second run would append a second set of masks.
  for (const uint32_t word : *table) specialization.masks.push_back(WordOf(relevant, word));
  specialization.table = *table;
  specialization.values.resize(table->size());
  // An empty table is remembered as kNone, which lets later draws return at the first test.
  specialization.state = table->empty() ? kNone : kPrepared;
  return specialization.state == kPrepared;
}

void PipelineVariants::Create(const HostDraw& draw, PipelineCache::Variant& variant) {
  const Specialization& specialization = draw.pipeline->specialization;
  bool pending = false;
  Diligent::IShader* shader = shaders_.GetSpecialized(*draw.pixelShader, draw.keys.pixel, specialization.lastKey,
                                                      specialization.values, pending);
  // Must come before `failed` is set, or a shader that is still being made would be given up for
  // good.
  if (pending) return;
  if (shader) variant.pipeline = pipelines_.CreateSpecialized(draw.description, shader);
  variant.failed = !variant.pipeline;
  if (variant.pipeline) files_.NoteSpecializedPipeline();
}

}  // namespace lumabridge
