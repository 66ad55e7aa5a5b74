layout(location = 0) out vec2 v_texcoord;

// One triangle that covers the viewport, from the vertex index alone.
void FullScreen() {
  vec2 p = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
  v_texcoord = vec2(p.x, 1.0 - p.y);
}
