// The graphics engine binds resources by name; these passes give a module the names it is bound by. Any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumabridge {

struct SpirvRename {
  enum class Kind : uint8_t { Descriptor = 0, PushConstants = 1 };

  int32_t set = 0;
  int32_t binding = 0;
  Kind kind = Kind::Descriptor;
  std::string name;
};

// Names each matching variable and its block type, and adds an OpSource to a module without one. The new instructions
// come first among the debug instructions, so a module that is given names must have no OpSource of its own.
[[nodiscard]] std::vector<uint32_t> PatchSpirv(std::span<const uint32_t> words,
                                               std::span<const SpirvRename> renames = {});

// Names the textures and samplers of one descriptor set by their place: `prefix` + "t0", "t1", ... "s0", .... False,
// with the module unchanged, unless the set holds just textures followed by samplers, within the limits.
bool NameSpirvResources(std::vector<uint32_t>& words, uint32_t set, std::string_view prefix, uint32_t maxTextures,
                        uint32_t maxSamplers);

}  // namespace lumabridge
