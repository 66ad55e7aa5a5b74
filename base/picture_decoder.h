#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/picture_check.h"

namespace base {

// The picture decoder's reading of the header alone, as of the format given, before any raster: its reason for
// refusing it, or nothing when it takes it (a format that the decoder does not read is an unknown image type).
[[nodiscard]] std::string PictureHeaderRefusal(std::span<const std::uint8_t> bytes, PictureFormat format);

}  // namespace base
