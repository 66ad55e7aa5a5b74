// Blurs along an edge, whose direction comes from the lumas of the four diagonal neighbours.

layout(set = 0, binding = 1) uniform sampler2D colorTex;
layout(location = 0) in vec2 v_texcoord;
layout(location = 0) out vec4 out_color;

// The contrast that makes an edge: in the dark, and as a share of the brightest luma.
const float kLeastContrast = 0.0833;
const float kRelativeContrast = 0.166;
// Keep the blur short where the direction is faint.
const float kReduceFactor = 0.125;
const float kLeastReduce = 1.0 / 128.0;
const float kLongestSpan = 8.0;  // Texels.

vec3 ColorAt(vec2 texels) {
  return textureLod(colorTex, v_texcoord + texels * rt_metrics.xy, 0.0).rgb;
}

float Luma(vec3 color) {
  return dot(color, vec3(0.299, 0.587, 0.114));
}

void main() {
  vec4 center = textureLod(colorTex, v_texcoord, 0.0);
  float nw = Luma(ColorAt(vec2(-1.0, -1.0)));
  float ne = Luma(ColorAt(vec2(1.0, -1.0)));
  float sw = Luma(ColorAt(vec2(-1.0, 1.0)));
  float se = Luma(ColorAt(vec2(1.0, 1.0)));
  float luma_min = min(Luma(center.rgb), min(min(nw, ne), min(sw, se)));
  float luma_max = max(Luma(center.rgb), max(max(nw, ne), max(sw, se)));
  if (luma_max - luma_min < max(kLeastContrast, luma_max * kRelativeContrast)) {
    out_color = center;
    return;
  }

  vec2 along = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
  float reduce = max((nw + ne + sw + se) * 0.25 * kReduceFactor, kLeastReduce);
  along = clamp(along / (min(abs(along.x), abs(along.y)) + reduce), -kLongestSpan, kLongestSpan);

  vec3 narrow = 0.5 * (ColorAt(along * (1.0 / 3.0 - 0.5)) + ColorAt(along * (2.0 / 3.0 - 0.5)));
  vec3 wide = 0.5 * narrow + 0.25 * (ColorAt(along * -0.5) + ColorAt(along * 0.5));
  bool left_the_edge = Luma(wide) < luma_min || Luma(wide) > luma_max;
  out_color = vec4(left_the_edge ? narrow : wide, center.a);
}
