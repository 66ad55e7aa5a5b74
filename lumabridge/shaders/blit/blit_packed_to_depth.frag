layout(set = 0, binding = 0) uniform sampler2D source;

const float kTileWidth = 80.0;  // In guest pixels.

float Float20e4To32(uint bits) {
  if (bits == 0u) return 0.0;
  int exponent = int(bits >> 20);
  uint mantissa = bits & 0xFFFFFu;
  if (exponent == 0) {
    int shift = 20 - findMSB(mantissa);
    exponent = 1 - shift;
    mantissa = (mantissa << shift) & 0xFFFFFu;
  }
  return uintBitsToFloat(uint(exponent + 112) << 23 | mantissa << 3);
}

void main() {
  // The guest stores the two halves of a depth tile the other way round than those of a colour tile.
  vec2 position = StretchedPosition();
  float guestX = position.x / scale.z;
  float tile = floor(guestX / kTileWidth) * kTileWidth;
  position.x = (tile + mod(guestX - tile + kTileWidth / 2.0, kTileWidth)) * scale.z;

  uvec4 bytes = uvec4(texelFetch(source, ivec2(position), 0) * 255.0 + 0.5);
  uint bits = bytes.g | bytes.b << 8 | bytes.a << 16;
  gl_FragDepth = depth.x != 0 ? Float20e4To32(bits) : float(bits) / 16777215.0;
}
