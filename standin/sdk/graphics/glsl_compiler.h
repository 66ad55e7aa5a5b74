#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rex::graphics {

enum class ShaderStage { Vertex, Pixel, Compute };

inline constexpr int kGlslVersion = 450;

/// Compiles GLSL that the SDK wrote itself, so an error in it is a fault here and throws std::logic_error.
/// `spirvVersion` is as a module's header has it. Any thread.
[[nodiscard]] std::vector<uint32_t> CompileOwnGlsl(const std::string& text, ShaderStage stage, uint32_t spirvVersion);

}  // namespace rex::graphics
