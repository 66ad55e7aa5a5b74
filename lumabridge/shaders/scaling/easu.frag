void main() {
  vec2 texture_size = vec2(textureSize(source, 0));
  AU4 con0, con1, con2, con3;
  FsrEasuCon(con0, con1, con2, con3, size.x, size.y, texture_size.x, texture_size.y, size.z, size.w);
  AF3 color;
  FsrEasuF(color, OutputPixel(), con0, con1, con2, con3);
  out_color = vec4(color, 1.0);
}
