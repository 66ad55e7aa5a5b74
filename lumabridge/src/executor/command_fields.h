#pragma once

#include <rex/graphics/xenos.h>

#include <algorithm>
#include <array>
#include <bit>

#include "lumabridge/src/capture/command.h"
#include "lumabridge/src/capture/guest_access.h"

// A command's words as what they stand for.
namespace lumabridge::renderer {

[[nodiscard]] inline bool HasColorSurface(const Command& command) {
  return std::any_of(command.surfaces.begin(), command.surfaces.begin() + Command::kDepthSurface,
                     [](const SurfaceDescription& surface) { return surface.Present(); });
}

[[nodiscard]] inline std::array<float, 4> ClearColor(const Command& command) {
  return std::bit_cast<std::array<float, 4>>(command.color);
}

[[nodiscard]] inline rex::graphics::xenos::TextureFetch TextureOf(const Command& command) {
  return rex::graphics::xenos::TextureFetch::FromWords(command.fetch);
}

// The address under which the resolved textures know the command's texture.
[[nodiscard]] inline uint32_t TextureAddress(const Command& command) {
  return PageKey(TextureOf(command).BaseAddress());
}

}  // namespace lumabridge::renderer
