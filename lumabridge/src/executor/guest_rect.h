#pragma once

#include <algorithm>
#include <cstdint>

#include "lumabridge/src/capture/command.h"
#include "lumabridge/src/executor/settings.h"
#include "lumabridge/src/post/blitter.h"
#include "lumabridge/src/resources/scale.h"

// Arithmetic on rectangles that come from the game, and so may hold any numbers.
namespace lumabridge::renderer {

// From `start` to `end`, or 0 when they are the wrong way round.
[[nodiscard]] inline uint32_t Distance(int64_t start, int64_t end) {
  return static_cast<uint32_t>(std::clamp<int64_t>(end - start, 0, UINT32_MAX));
}

[[nodiscard]] inline BlitRect ToRect(const GuestRect& corners) {
  return {corners.x1, corners.y1, Distance(corners.x1, corners.x2), Distance(corners.y1, corners.y2)};
}

// The part of a rectangle, first magnified by whole factors, that lies within a surface.
[[nodiscard]] inline BlitRect ClampRect(const BlitRect& rect, Extent surface, Extent factors = {1, 1}) {
  const auto clamp = [](int64_t value, uint32_t factor, uint32_t size) {
    return static_cast<int32_t>(std::clamp<int64_t>(value * factor, 0, size));
  };
  return ToRect({clamp(rect.x, factors.width, surface.width), clamp(rect.y, factors.height, surface.height),
                 clamp(int64_t{rect.x} + rect.width, factors.width, surface.width),
                 clamp(int64_t{rect.y} + rect.height, factors.height, surface.height)});
}

// The host pixels under a rectangle of guest pixels.
[[nodiscard]] inline BlitRect HostRect(const BlitRect& guest, Scale scale) {
  return ToRect({HostCoordinate(guest.x, scale.x), HostCoordinate(guest.y, scale.y),
                 HostCoordinate(int64_t{guest.x} + guest.width, scale.x),
                 HostCoordinate(int64_t{guest.y} + guest.height, scale.y)});
}

}  // namespace lumabridge::renderer
