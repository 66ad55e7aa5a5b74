layout(set = 0, binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 color;

// A bilinear tap averages two texels each way, so the footprint needs half as many taps as it has texels.
void main() {
  vec2 footprint = vec2(source_origin.zw) / vec2(max(target_origin.zw, 1));
  ivec2 taps = max(ivec2(ceil(footprint * 0.5 - 0.001)), 1);
  vec2 spacing = footprint / vec2(taps);
  vec2 first = StretchedPosition() - footprint * 0.5 + spacing * 0.5;
  vec2 size = vec2(textureSize(source, 0));

  vec4 sum = vec4(0.0);
  for (int y = 0; y < taps.y; ++y) {
    for (int x = 0; x < taps.x; ++x) sum += textureLod(source, (first + vec2(x, y) * spacing) / size, 0.0);
  }
  color = FinishFiltered(sum / float(taps.x * taps.y));
}
