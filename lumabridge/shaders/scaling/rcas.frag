void main() {
  AU4 con;
  FsrRcasCon(con, param.x);
  AF3 color;
  FsrRcasF(color.r, color.g, color.b, OutputPixel(), con);
  out_color = vec4(color, 1.0);
}
