layout(set = 0, binding = 1) uniform sampler2D colorTex;
layout(set = 0, binding = 2) uniform sampler2D blendTex;
layout(location = 0) in vec2 v_texcoord;
layout(location = 1) in vec4 v_offset;
layout(location = 0) out vec4 out_color;

void main() {
  out_color = SMAANeighborhoodBlendingPS(v_texcoord, v_offset, colorTex, blendTex);
}
