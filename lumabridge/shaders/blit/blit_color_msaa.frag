layout(set = 0, binding = 0) uniform sampler2DMS source;
layout(location = 0) out vec4 color;

void main() {
  ivec2 texel = TexelAtSameOffset();
  vec4 value = vec4(0.0);
  if (options.z >= 0) {
    value = GuestRange(texelFetch(source, texel, options.z));
  } else {
    for (int i = 0; i < options.y; ++i) value += GuestRange(texelFetch(source, texel, i));
    value /= float(options.y);
  }
  color = SwapRedBlue(value) * scale.x;
}
