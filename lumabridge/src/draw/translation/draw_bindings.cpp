/*
 * Answers which view, sampler and component order each shader binding gets, keeping the answers by
 * fetch constant. Each cached answer goes through Lookup, which first calls BeginDraw to fold
 * changes in the resolved and guest textures into one generation, then recomputes if that
 * generation or the fetch words differ. ChooseTexture picks the view, while FindFacts derives the
 * swizzle, signs and scale separately, so the two must agree on when a resolve is used. Counting
 * happens outside the cache, for repeated answers too.
 */
#include "lumabridge/src/draw/translation/draw_bindings.h"

#include <Diligent/render_device.h>
#include <rex/flags.h>
#include <rex/graphics/texture_layout.h>

#include "lumabridge/src/resources/guest_textures.h"
#include "lumabridge/src/resources/resolved_textures.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using namespace rex::graphics;
using xenos::Dimension;
using xenos::TextureFetch;
using xenos::TextureFormat;

constexpr uint32_t kWhite = 0xFFFFFFFF;

// Indexes both placeholders_ and the middle dimension of choices_, so the order in which
// Initialize fills the placeholders must match: flat, volume, cube.
size_t ShapeOf(Dimension dimension) { return dimension == Dimension::k3D ? 1 : dimension == Dimension::Cube ? 2 : 0; }

bool IsFlat(Dimension dimension) { return ShapeOf(dimension) == 0; }

RefCntAutoPtr<ITextureView> MakePlaceholder(IRenderDevice* device, const char* name, RESOURCE_DIMENSION type,
                                            uint32_t texel) {
  std::array<TextureSubResData, xenos::kCubeFaces> faces;
  faces.fill({.pData = &texel, .Stride = sizeof(texel), .DepthStride = sizeof(texel)});
  // All six faces point at the same texel, but only a cube passes six subresources; the other
  // types pass one. The texel is read during creation, so a pointer to the parameter suffices.
  const TextureData data{faces.data(), type == RESOURCE_DIM_TEX_CUBE ? xenos::kCubeFaces : 1};
  RefCntAutoPtr<ITexture> texture;
  device->CreateTexture({.Name = name,
                         .Type = type,
                         .Width = 1,
                         .Height = 1,
                         .ArraySize = data.NumSubresources,
                         .Format = TEX_FORMAT_RGBA8_UNORM,
                         .BindFlags = BIND_SHADER_RESOURCE,
                         .Usage = USAGE_IMMUTABLE},
                        &data, &texture);
  // A failed creation yields a null view, which Initialize reports as false.
  return RefCntAutoPtr<ITextureView>(texture ? texture->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE) : nullptr);
}

// No resolve writes a volume or a compressed format.
bool MayReadResolve(const TextureFetch& fetch, Dimension dimension) {
  return dimension != Dimension::k3D && fetch.type == xenos::FetchType::Texture &&
         HasUnitBlockHeight(static_cast<uint32_t>(fetch.format));
}

// The game reads a depth resolve's four bytes as a colour.
bool ReadsPackedDepth(const TextureFetch& fetch, const ResolvedTexture& resolved) {
  const auto format = static_cast<TextureFormat>(resolved.guestFormat);
  return !resolved.cube && fetch.format == TextureFormat::k_8_8_8_8 &&
         (format == TextureFormat::k_24_8 || format == TextureFormat::k_24_8_FLOAT);
}

// The guest repeats a format's last component in those that it lacks.
uint32_t SwizzleOfResolve(TEXTURE_FORMAT format) {
  switch (format) {
    case TEX_FORMAT_RG32_FLOAT:
    case TEX_FORMAT_RG16_FLOAT:
    case TEX_FORMAT_RG16_UNORM:
    case TEX_FORMAT_RG8_UNORM: return xenos::MakeSwizzle("RGGG");
    case TEX_FORMAT_R32_FLOAT:
    case TEX_FORMAT_R16_FLOAT:
    case TEX_FORMAT_R16_UNORM:
    case TEX_FORMAT_R8_UNORM: return xenos::MakeSwizzle("RRRR");
    default: return xenos::kSwizzleIdentity;
  }
}

}  // namespace

DrawBindings::DrawBindings(IRenderDevice* device, ResolvedTextures& resolvedTextures, GuestTextures& guestTextures)
    : device_(device), resolvedTextures_(resolvedTextures), guestTextures_(guestTextures), samplers_(device) {}

bool DrawBindings::Initialize() {
  placeholders_ = {MakePlaceholder(device_, "Lumabridge placeholder 2D", RESOURCE_DIM_TEX_2D_ARRAY, kWhite),
                   MakePlaceholder(device_, "Lumabridge placeholder 3D", RESOURCE_DIM_TEX_3D, kWhite),
                   MakePlaceholder(device_, "Lumabridge placeholder cube", RESOURCE_DIM_TEX_CUBE, kWhite)};
  // Zero instead of white, for fetches that expect packed depth before a copy has been made.
  packedPlaceholder_ = MakePlaceholder(device_, "Lumabridge placeholder packed", RESOURCE_DIM_TEX_2D_ARRAY, 0);
  return placeholders_[0] && placeholders_[1] && placeholders_[2] && packedPlaceholder_;
}

uint64_t DrawBindings::BeginDraw() {
  // Invalidations are applied first, so that a generation they change is noticed by the comparison
  // below and not a draw later.
  resolvedTextures_.ApplyInvalidations();
  if (resolvedGenerationSeen_ != resolvedTextures_.Generation() || guestEpochSeen_ != guestTextures_.Epoch()) {
    resolvedGenerationSeen_ = resolvedTextures_.Generation();
    guestEpochSeen_ = guestTextures_.Epoch();
    ++generation_;
  }
  return generation_;
}

template <typename Answer, typename Compute>
const Answer& DrawBindings::Lookup(Cached<Answer>& cached, const TextureFetch& fetch, Compute compute) {
  const uint64_t generation = BeginDraw();
  // Empty entries carry generation 0 while generation_ starts at 1, so a fresh entry misses even
  // when the fetch words are all zero.
  if (cached.generation != generation || cached.fetch != fetch) cached = {fetch, generation, compute()};
  return cached.answer;
}

ITextureView* DrawBindings::TextureFor(const TextureBinding& binding, const TextureFetch& fetch) {
  // One fetch constant can be bound with several shapes and as signed or unsigned in the same
  // draw, so each combination has its own entry.
  const Choice& choice = Lookup(choices_[binding.fetchConstant][ShapeOf(binding.dimension)][binding.isSigned], fetch,
                                [&] { return ChooseTexture(binding, fetch); });
  // These effects belong to each call, not to each computation, so they also follow a cached
  // choice. The resolved textures would otherwise hear of a guest read only when the cache missed.
  if (choice.readsGuestMemory) {
    resolvedTextures_.NoteGuestRead(fetch.BaseAddress());
    drawCounts_.guestReads.push_back(fetch.BaseAddress());
  }
  if (choice.resolveId != 0) resolveRead_ = drawCounts_.resolveRead = choice.resolveId;
  ++frameCounts_[choice.kind];
  ++drawCounts_.kinds[choice.kind];
  return choice.view;
}

DrawBindings::Choice DrawBindings::ChooseTexture(const TextureBinding& binding, const TextureFetch& fetch) {
  bool readsGuestMemory = false;
  if (MayReadResolve(fetch, binding.dimension)) {
    ResolvedTexture* resolved = resolvedTextures_.FindAt(fetch.BaseAddress(), binding.dimension == Dimension::Cube);
    // A resolve without a usable view falls through to the guest's texture. The read is then not
    // reported as a guest read, because a resolve does exist at the address.
    if (const Choice choice = resolved ? ChooseResolved(*resolved, fetch) : Choice{}; choice.view) return choice;
    readsGuestMemory = !resolved;
  }
  bool otherDimension = false;
  ITextureView* view =
      guestTextures_.BindingTexture(binding.fetchConstant, binding.dimension, binding.isSigned, otherDimension);
  // A null view from the guest textures leads to a placeholder of the shape that the shader
  // declares, and otherDimension only decides how it is counted.
  if (view) return {view, kGuest, readsGuestMemory};
  return {placeholders_[ShapeOf(binding.dimension)], otherDimension ? kOtherDimension : kPlaceholder, readsGuestMemory};
}

DrawBindings::Choice DrawBindings::ChooseResolved(ResolvedTexture& resolved, const TextureFetch& fetch) {
  // Reached only when the cached choice has lapsed. EndFrame advances the generation, so a resolve
  // that is still bound is marked again after it.
  resolvedTextures_.MarkUsed(resolved);
  if (!ReadsPackedDepth(fetch, resolved)) return {resolved.shaderView, kResolved};

  // The copy is made from the next resolve on.
  resolved.packedWanted = true;
  // This answer is cached like the others, so the placeholder stays bound until the generation or
  // the fetch changes.
  if (!resolved.packedMade) return {packedPlaceholder_, kPlaceholder};
  // Only this path sets resolveId, so TakeResolveRead reports packed copies and no ordinary
  // resolve.
  return {.view = resolved.packedShaderView, .kind = kResolved, .resolveId = resolved.guestAddress};
}

ISampler* DrawBindings::SamplerFor(const TextureFetch& fetch, SamplerBinding binding, float lodBias) {
  return samplers_.Get(
      {fetch, binding, lodBias, AnisotropyOverride(), FactsOf(binding.fetchConstant, fetch).packedDepth});
}

DrawBindings::Components DrawBindings::SwizzleFor(uint32_t slot, const TextureFetch& fetch) {
  return FactsOf(slot, fetch).components;
}

const ResolvedTexture* DrawBindings::ResolvedFor(const TextureFetch& fetch) {
  // Cubes and volumes are refused here, and the lookup bypasses the cache because the caller gives
  // no slot to keep an answer under.
  if (!IsFlat(fetch.dimension) || !MayReadResolve(fetch, fetch.dimension)) return nullptr;
  const ResolvedTexture* resolved = resolvedTextures_.FindAt(fetch.BaseAddress(), /*cube=*/false);
  return resolved && resolved->shaderView ? resolved : nullptr;
}

bool DrawBindings::ResolvedAtRenderScale(uint32_t slot, const TextureFetch& fetch) {
  return FactsOf(slot, fetch).resolvedAtRenderScale;
}

int32_t DrawBindings::AnisotropyOverride() { return REX_FLAG(anisotropic_override); }

const DrawBindings::SlotFacts& DrawBindings::FactsOf(uint32_t slot, const TextureFetch& fetch) {
  return Lookup(facts_[slot], fetch, [&] { return FindFacts(slot, fetch); });
}

DrawBindings::SlotFacts DrawBindings::FindFacts(uint32_t slot, const TextureFetch& fetch) {
  const ResolvedTexture* resolved =
      MayReadResolve(fetch, fetch.dimension)
          ? resolvedTextures_.FindAt(fetch.BaseAddress(), fetch.dimension == Dimension::Cube)
          : nullptr;
  // Mirrors the fallback in ChooseTexture: when the guest's texture is bound, its swizzle and
  // signs must be used as well.
  if (!resolved || !resolved->shaderView) {
    const TextureCache::Binding& guest = guestTextures_.BindingAt(slot);
    return {.components = {guest.swizzle, guest.signs}};
  }
  const bool packedDepth = fetch.dimension == Dimension::k2D && ReadsPackedDepth(fetch, *resolved);
  // A packed copy is read as four separate components. The swizzle for a one-component format,
  // such as RRRR for R32_FLOAT, would repeat the first over the rest.
  const uint32_t hostSwizzle = packedDepth ? xenos::kSwizzleIdentity : SwizzleOfResolve(resolved->format);
  return {.components = {GuestToHostSwizzle(fetch.swizzle, hostSwizzle), SwizzleSigns(fetch)},
          .resolvedAtRenderScale = !resolved->cube && resolved->kind != TargetKind::Native,
          .packedDepth = packedDepth};
}

void DrawBindings::StartCounting() {
  drawCounts_.kinds = {};
  // clear keeps the vector's capacity, so counting draw after draw seldom allocates. The frame's
  // totals are left alone.
  drawCounts_.guestReads.clear();
  drawCounts_.resolveRead = 0;
}

// Repeats the effects that TextureFor had when the counts were taken: frame totals, notes of guest
// reads and the last packed resolve. The current draw's own counts do not change.
void DrawBindings::AddDrawStatistics(const DrawCounts& counts) {
  for (size_t kind = 0; kind < kKindCount; ++kind) frameCounts_[kind] += counts.kinds[kind];
  for (const uint32_t address : counts.guestReads) resolvedTextures_.NoteGuestRead(address);
  if (counts.resolveRead != 0) resolveRead_ = counts.resolveRead;
}

}  // namespace lumabridge
