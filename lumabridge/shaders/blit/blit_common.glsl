#version 450
// Precedes the body of every blit's pixel shader.

layout(set = 0, binding = 1) uniform BlitConstants {
  ivec4 source_origin;  // x, y, width, height
  ivec4 target_origin;
  ivec4 options;  // swap red and blue, samples, sample (-1: their mean), swizzle
  vec4 scale;     // colour factor, range mode (0: none, 1: with two-bit alpha, 2: with full alpha), tile scale
  ivec4 gamma;    // piecewise-linear ramp, half-precision result
  ivec4 depth;    // 20e4 depth
  vec4 fill;
};

layout(location = 0) in vec2 v_uv;

// What the guest's 2_10_10_10_FLOAT target could have held.
vec4 GuestRange(vec4 value) {
  if (scale.y == 0.0) return value;
  float alpha = clamp(value.a, 0.0, 1.0);
  if (scale.y == 1.0) alpha = floor(alpha * 3.0 + 0.5) / 3.0;
  return vec4(clamp(value.rgb, 0.0, 31.875), alpha);
}

vec4 SwapRedBlue(vec4 value) { return options.x != 0 ? value.bgra : value; }

vec4 Swizzle(vec4 value) {
  vec4 result;
  for (int i = 0; i < 4; ++i) {
    int selector = (options.w >> (3 * i)) & 7;
    result[i] = selector < 4 ? value[selector & 3] : float(selector & 1);
  }
  return result;
}

vec4 FinishFiltered(vec4 value) { return Swizzle(GuestRange(SwapRedBlue(value))) * scale.x; }

ivec2 TexelAtSameOffset() { return ivec2(gl_FragCoord.xy) - target_origin.xy + source_origin.xy; }

// In texels of the source.
vec2 StretchedPosition() { return vec2(source_origin.xy) + v_uv * vec2(source_origin.zw); }
