// The data that comes with the published SMAA and NVIDIA Image Scaling shaders.
#pragma once

#include <Diligent/render_device.h>

#include <array>
#include <cstddef>

#include "lumabridge/src/extent.h"

namespace lumabridge::published {

struct Table {
  Extent size;
  Diligent::TEXTURE_FORMAT format = Diligent::TEX_FORMAT_UNKNOWN;
  const void* texels = nullptr;  // None when the program was built without the table.
  uint32_t pitch = 0;
};

[[nodiscard]] Table SmaaArea();
[[nodiscard]] Table SmaaSearch();
[[nodiscard]] Table NisScalerCoefficients();
[[nodiscard]] Table NisSharpeningCoefficients();

// Immutable; null on failure.
[[nodiscard]] Diligent::RefCntAutoPtr<Diligent::ITexture> MakeLookupTexture(Diligent::IRenderDevice* device,
                                                                            const char* name, const Table& table);

using NisConstants = std::array<std::byte, 256>;

// For standard dynamic range, and an input image at the top left of its texture.
[[nodiscard]] NisConstants ConfigureNis(float sharpness, Extent input, Extent inputTexture, Extent output);

}  // namespace lumabridge::published
