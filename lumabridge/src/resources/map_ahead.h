#pragma once

#include <cstdint>
#include <span>
#include <stop_token>

namespace lumabridge {

// The body of a thread that reads guest memory once, so that the renderer's first copy of a screen's textures does not
// fault every page in (D108).
void MapAhead(std::stop_token stop, std::span<const uint8_t> memory);

}  // namespace lumabridge
