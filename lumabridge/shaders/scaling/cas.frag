void main() {
  AU4 const0, const1;
  CasSetup(const0, const1, param.x, size.x, size.y, size.z, size.w);
  AF3 color;
  CasFilter(color.r, color.g, color.b, OutputPixel(), const0, const1, size.xy == size.zw);
  out_color = vec4(color, 1.0);
}
