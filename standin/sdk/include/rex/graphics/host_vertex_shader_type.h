#pragma once

#include <cstdint>

namespace rex::graphics {

/// What the host's vertex shader is run for. The two expanded kinds draw each guest primitive as a quad: corner c (in
/// strip order) of primitive p has the host index 4p + c.
enum class HostVertexShaderType : uint32_t { Vertex = 0, PointList = 9, RectangleList = 10 };

}  // namespace rex::graphics
