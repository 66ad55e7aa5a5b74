/*
 * Maps a guest texture fetch and sampler binding to a host sampler, creating one for each distinct
 * state. Get looks in a small table of recent requests first; on a miss FindOrCreate reduces the
 * request to a SamplerState with StateFor, uses its 64 bits as the map key, and has Describe
 * translate it for the device if the key is new. Entries are not removed from the map, so the raw
 * pointers in the recent table last as long as the cache.
 */
#include "lumabridge/src/draw/translation/samplers.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <Diligent/render_device.h>
#include <rex/graphics/texture_layout.h>

#include "base/hash_mix.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using namespace rex::graphics;
using xenos::Anisotropy;
using xenos::TextureFilter;

constexpr auto kHighestAnisotropy = static_cast<uint32_t>(Anisotropy::Max16);
constexpr float kLodBiasSteps = 256;
constexpr float kEveryLevel = 1000;
// Within the base level, yet far enough above it to tell minification from magnification.
constexpr float kBaseLevelSpan = 0.25f;

// By xenos::ClampMode. The host cannot mirror once, or clamp halfway to the border.
constexpr TEXTURE_ADDRESS_MODE kAddressModes[] = {
    TEXTURE_ADDRESS_WRAP,  TEXTURE_ADDRESS_MIRROR, TEXTURE_ADDRESS_CLAMP,  TEXTURE_ADDRESS_MIRROR,
    TEXTURE_ADDRESS_CLAMP, TEXTURE_ADDRESS_MIRROR, TEXTURE_ADDRESS_BORDER, TEXTURE_ADDRESS_MIRROR,
};

// A sampler in the guest's terms; its bits are its key.
struct SamplerState {
  // The bit fields take 9 + 6 + 3 + 2 + 12 = 32 bits and lodBias another 32, so the struct fills a
  // uint64_t without padding, whose bits would make the key unreliable.
  xenos::ClampMode clampX : 3;
  xenos::ClampMode clampY : 3;
  xenos::ClampMode clampZ : 3;
  TextureFilter magFilter : 2;
  TextureFilter minFilter : 2;
  TextureFilter mipFilter : 2;
  uint32_t anisotropy : 3;  // 0 is off, n is up to 2 to the power of n - 1 samples.
  xenos::BorderColor borderColor : 2;
  uint32_t lowestLevel : 12;
  int32_t lodBias;  // In kLodBiasSteps.
};

TextureFilter ChooseFilter(TextureFilter ofBinding, TextureFilter ofFetch) {
  return ofBinding == TextureFilter::FromFetchConstant ? ofFetch : ofBinding;
}

// The override is meant for the surfaces of the scene, which are filtered and have mips.
bool TakesOverride(const SamplerState& state, MipRange levels) {
  return state.magFilter == TextureFilter::Linear && state.minFilter == TextureFilter::Linear &&
         (state.mipFilter == TextureFilter::Point || state.mipFilter == TextureFilter::Linear) &&
         levels.highest > levels.lowest;
}

SamplerState StateFor(const SamplerRequest& request, uint32_t deviceAnisotropy) {
  const auto& [fetch, binding, lodBias, anisotropyOverride, packedDepth] = request;
  const auto [clampX, clampY, clampZ] = GetClampModes(fetch);
  const MipRange levels = GetMipRange(fetch);
  SamplerState state{};
  state.clampX = clampX;
  state.clampY = clampY;
  state.clampZ = clampZ;
  state.borderColor = fetch.borderColor;
  state.lowestLevel = levels.lowest;
  // Rounding to steps of 1/256 lets nearly equal biases share a sampler: 0.5 and 0.501 both become
  // 128. The sampler keeps the exact bias of the request that created it.
  state.lodBias = static_cast<int32_t>(std::lround(lodBias * kLodBiasSteps));
  // Filters and anisotropy stay at zero here, so neither the binding, the fetch nor the override
  // has a say in them.
  if (packedDepth) return state;

  state.magFilter = ChooseFilter(binding.magFilter, fetch.magFilter);
  state.minFilter = ChooseFilter(binding.minFilter, fetch.minFilter);
  state.mipFilter = ChooseFilter(binding.mipFilter, fetch.mipFilter);
  auto anisotropy = static_cast<uint32_t>(binding.anisotropy == Anisotropy::FromFetchConstant ? fetch.anisotropy
                                                                                              : binding.anisotropy);
  const auto forced = static_cast<uint32_t>(anisotropyOverride);
  // An override of -1 becomes 4294967295 as unsigned and fails the range check. One of 0 passes
  // and turns anisotropy off.
  if (forced <= kHighestAnisotropy && TakesOverride(state, levels)) anisotropy = forced;
  // bit_width puts the device's sample count on the guest's scale: 16 gives 5, which Describe
  // turns back into 1 << 4 = 16.
  state.anisotropy = std::min<uint32_t>({anisotropy, kHighestAnisotropy, std::bit_width(deviceAnisotropy)});
  return state;
}

// Any anisotropy replaces all three filters, so BaseLevelOnly then shows in MaxLOD alone: with a
// lowest level of 2, the range is 2 to 2.25.
SamplerDesc Describe(const SamplerState& state, float lodBias) {
  const auto filter = [&](TextureFilter guest) {
    if (state.anisotropy > 0) return FILTER_TYPE_ANISOTROPIC;
    return guest == TextureFilter::Linear ? FILTER_TYPE_LINEAR : FILTER_TYPE_POINT;
  };
  const auto address = [](xenos::ClampMode mode) { return kAddressModes[static_cast<uint32_t>(mode)]; };
  const float border = state.borderColor == xenos::BorderColor::White ? 1.0f : 0.0f;
  const auto lowest = static_cast<float>(state.lowestLevel);
  return {.Name = "Lumabridge sampler",
          .MinFilter = filter(state.minFilter),
          .MagFilter = filter(state.magFilter),
          .MipFilter = filter(state.mipFilter),
          .AddressU = address(state.clampX),
          .AddressV = address(state.clampY),
          .AddressW = address(state.clampZ),
          .MipLODBias = lodBias,
          .MaxAnisotropy = state.anisotropy > 0 ? 1u << (state.anisotropy - 1) : 0,
          .BorderColor = {border, border, border, border},
          .MinLOD = lowest,
          .MaxLOD = state.mipFilter == TextureFilter::BaseLevelOnly ? lowest + kBaseLevelSpan : kEveryLevel};
}

}  // namespace

SamplerCache::SamplerCache(IRenderDevice* device)
    : device_(device), maxAnisotropy_(std::max(device->GetAdapterInfo().Sampler.MaxAnisotropy, 1u)) {}

ISampler* SamplerCache::Get(const SamplerRequest& request) {
  constexpr uint32_t kPackedDepthBit = 1 << 14;
  const uint32_t key = request.binding.Word() | (request.packedDepth ? kPackedDepthBit : 0);
  // The top 7 bits of the product pick one of 128 slots. The key leaves out the fetch and the
  // biases, so the whole request has to match before a hit counts.
  Recent& recent = recent_[(key * base::kGoldenRatio32) >> (32 - kRecentBits)];
  if (!recent.sampler || recent.request != request) recent = {request, FindOrCreate(request)};
  return recent.sampler;
}

ISampler* SamplerCache::FindOrCreate(const SamplerRequest& request) {
  const SamplerState state = StateFor(request, maxAnisotropy_);
  // A new entry starts as null for CreateSampler to fill. If that fails the null stays, and later
  // calls find it instead of asking the device again.
  const auto [entry, added] = samplers_.try_emplace(std::bit_cast<uint64_t>(state));
  if (added) device_->CreateSampler(Describe(state, request.lodBias), &entry->second);
  return entry->second;
}

}  // namespace lumabridge
