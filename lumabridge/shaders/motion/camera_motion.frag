// Where each pixel's surface was in the last frame if only the camera moved, as an offset in pixels.

layout(location = 0) out vec2 out_motion;

void main() {
  vec2 uv = (gl_FragCoord.xy - jitter.xy) * size.zw;
  vec4 last = reprojection * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, ProjectionDepth(), 1.0);
  vec2 last_uv = last.xy / last.w * vec2(0.5, -0.5) + 0.5;
  out_motion = (last_uv - uv) * size.xy;
}
