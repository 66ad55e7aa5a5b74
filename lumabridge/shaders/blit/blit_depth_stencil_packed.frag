layout(set = 0, binding = 0) uniform sampler2D source;
layout(set = 0, binding = 2) uniform usampler2D stencil;
layout(location = 0) out vec4 color;

// The guest's floating-point depth: 4 bits of exponent above 20 of mantissa, rounded to nearest even.
uint Float32To20e4(float value) {
  if (!(value > 0.0)) return 0u;
  uint bits = floatBitsToUint(value);
  if (bits >= 0x3FFFFFF8u) return 0xFFFFFFu;
  if (bits < 0x38800000u) {
    bits = (0x800000u | (bits & 0x7FFFFFu)) >> min(113u - (bits >> 23), 24u);  // Below 2^-14: denormal.
  } else {
    bits += 0xC8000000u;  // The exponent's bias goes from 127 to 15.
  }
  bits += 3u + ((bits >> 3) & 1u);
  return (bits >> 3) & 0xFFFFFFu;
}

// In single precision a depth of 1 rounds up to 2^24, which does not fit.
uint Float32ToUnorm24(float value) { return min(uint(clamp(value, 0.0, 1.0) * 16777215.0 + 0.5), 0xFFFFFFu); }

void main() {
  ivec2 texel = TexelAtSameOffset();
  float value = texelFetch(source, texel, 0).r;
  uint bits = depth.x != 0 ? Float32To20e4(value) : Float32ToUnorm24(value);
  color = vec4(uvec4(texelFetch(stencil, texel, 0).r, bits, bits >> 8, bits >> 16) & 0xFFu) / 255.0;
}
