/*
 * Describes the lookup tables compiled in from the SMAA and NVIDIA Image Scaling headers, turns
 * them into immutable textures, and fills the constants for the latter's shaders. A Table only
 * points at a header's array, and the texels are first copied when MakeLookupTexture creates the
 * texture. Where NIS_Config.h is not found, the NIS functions return empty values, which
 * MakeLookupTexture turns into a null texture.
 */
#include "lumabridge/src/post/published_tables.h"

#include <AreaTex.h>
#include <SearchTex.h>

#include <cstring>

#if __has_include(<NIS_Config.h>)
#include <NIS_Config.h>
#endif

namespace lumabridge::published {

using namespace Diligent;

Table SmaaArea() { return {{AREATEX_WIDTH, AREATEX_HEIGHT}, TEX_FORMAT_RG8_UNORM, areaTexBytes, AREATEX_PITCH}; }

Table SmaaSearch() {
  return {{SEARCHTEX_WIDTH, SEARCHTEX_HEIGHT}, TEX_FORMAT_R8_UNORM, searchTexBytes, SEARCHTEX_PITCH};
}

#if __has_include(<NIS_Config.h>)

namespace {

// A row holds the taps of one phase, four to a texel.
Table CoefficientTable(const float (&taps)[kPhaseCount][kFilterSize]) {
  // The pitch is the size of one row of the array in bytes. Eight taps, for instance, make 2
  // texels and a pitch of 32.
  return {{kFilterSize / 4, kPhaseCount}, TEX_FORMAT_RGBA32_FLOAT, taps, sizeof(taps[0])};
}

}  // namespace

Table NisScalerCoefficients() { return CoefficientTable(coef_scale); }
Table NisSharpeningCoefficients() { return CoefficientTable(coef_usm); }

NisConstants ConfigureNis(float sharpness, Extent input, Extent inputTexture, Extent output) {
  // Equal sizes mean a sharpening pass, which is described with the input's texture on both sides.
  // One call so serves both kinds of pass.
  const Extent outputTexture = output == input ? inputTexture : output;
  NISConfig config{};
  NVScalerUpdateConfig(config, sharpness, 0, 0, input.width, input.height, inputTexture.width, inputTexture.height, 0,
                       0, output.width, output.height, outputTexture.width, outputTexture.height);
  NisConstants constants{};
  // Stops at the first reserved field; the bytes after it stay zero from the initialization above.
  std::memcpy(constants.data(), &config, offsetof(NISConfig, reserved0));
  return constants;
}

#else

// Without its tables the filter is never set up, and so never configured.
Table NisScalerCoefficients() { return {}; }
Table NisSharpeningCoefficients() { return {}; }
NisConstants ConfigureNis(float, Extent, Extent, Extent) { return {}; }

#endif

RefCntAutoPtr<ITexture> MakeLookupTexture(IRenderDevice* device, const char* name, const Table& table) {
  RefCntAutoPtr<ITexture> texture;
  // An empty Table ends here, before its unknown format and zero size could reach the device.
  if (!table.texels) return texture;
  const TextureSubResData level{.pData = table.texels, .Stride = table.pitch};
  const TextureData data{&level, 1};
  device->CreateTexture({.Name = name,
                         .Width = table.size.width,
                         .Height = table.size.height,
                         .Format = table.format,
                         .BindFlags = BIND_SHADER_RESOURCE,
                         .Usage = USAGE_IMMUTABLE},
                        &data, &texture);
  return texture;
}

}  // namespace lumabridge::published
