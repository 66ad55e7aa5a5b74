layout(location = 1) out vec4 v_offset;

void main() {
  FullScreen();
  SMAANeighborhoodBlendingVS(v_texcoord, v_offset);
}
