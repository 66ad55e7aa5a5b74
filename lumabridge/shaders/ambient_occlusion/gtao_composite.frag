#version 450
// The multiplier, for the target's blending to apply.

layout(set = 0, binding = 0) uniform sampler2D ao_result;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;

void main() {
  out_color = vec4(textureLod(ao_result, v_uv, 0.0).rrr, 1.0);
}
