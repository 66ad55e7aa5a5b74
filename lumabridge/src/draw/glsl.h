#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumabridge {

// Any other number is a fragment shader too.
enum class GlslStage : uint32_t { kVertex = 0, kFragment = 1, kCompute = 2 };

// GLSL 4.50, without includes, to SPIR-V 1.3. Empty on failure, with one error line under `name`. For any thread.
[[nodiscard]] std::vector<uint32_t> CompileGlsl(GlslStage stage, std::string_view text, const char* name);

}  // namespace lumabridge
