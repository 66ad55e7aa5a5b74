layout(location = 1) out vec4 v_offset[3];

void main() {
  FullScreen();
  SMAAEdgeDetectionVS(v_texcoord, v_offset);
}
