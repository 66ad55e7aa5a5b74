layout(location = 1) out vec4 v_offset[3];
layout(location = 4) out vec2 v_pixcoord;

void main() {
  FullScreen();
  SMAABlendingWeightCalculationVS(v_texcoord, v_pixcoord, v_offset);
}
