layout(set = 0, binding = 0) uniform sampler2D source;
// Row 0: the table, ten bits a channel. Rows 1 to 3: each channel's segments, base below and increase above.
layout(set = 0, binding = 2) uniform usampler2D ramp;
layout(location = 0) out vec4 color;

const float kOverFullIntensity = 1.52737048e-05;  // 1 / 65472

float ApplyRamp(float value, int channel) {
  value = clamp(value, 0.0, 1.0);
  if (gamma.x == 0) {
    uint entry = texelFetch(ramp, ivec2(int(value * 255.0 + 0.5), 0), 0).r;
    return float((entry >> (20 - 10 * channel)) & 1023u) / 1023.0;
  }
  uint level = uint(value * 1023.0 + 0.5);
  uint segment = texelFetch(ramp, ivec2(level >> 3, 1 + channel), 0).r;
  float intensity = float(segment & 0xFFFFu) + float((level & 7u) * (segment >> 16)) * 0.125;
  return clamp(intensity * kOverFullIntensity, 0.0, 1.0);
}

void main() {
  vec4 value = Swizzle(texelFetch(source, TexelAtSameOffset(), 0));
  color = vec4(ApplyRamp(value.r, 0), ApplyRamp(value.g, 1), ApplyRamp(value.b, 2), 1.0);
  if (gamma.y != 0) color = vec4(unpackHalf2x16(packHalf2x16(color.rg)), unpackHalf2x16(packHalf2x16(color.ba)));
}
