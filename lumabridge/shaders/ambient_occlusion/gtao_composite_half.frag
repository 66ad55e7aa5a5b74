// The multiplier enlarged from half resolution, from the working pixels that lie on this pixel's surface (D184).

layout(set = 0, binding = 1) uniform sampler2D ao_result;
layout(set = 0, binding = 2) uniform sampler2D work_depth;
layout(set = 0, binding = 3) uniform sampler2D scene_depth;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;

const float kWeightBias = 0.01;
const float kDepthSharpness = 40.0;
const float kLeastWeight = 0.02;

float DepthGap(ivec2 p, float z) {
  return abs(FetchWorking(work_depth, p).r - z);
}

float AtNearestDepth(ivec2 base, float z) {
  ivec2 nearest = base - 1;
  float least_gap = kLargestFloat;
  for (int y = -1; y <= 2; ++y) {
    for (int x = -1; x <= 2; ++x) {
      float gap = DepthGap(base + ivec2(x, y), z);
      if (gap < least_gap) {
        least_gap = gap;
        nearest = base + ivec2(x, y);
      }
    }
  }
  return FetchWorking(ao_result, nearest).r;
}

float Multiplier(ivec2 p) {
  float z = ViewDepth(FetchFull(scene_depth, p).r);
  if (z >= FAR_CUT_OFF) return 1.0;

  vec2 position = (vec2(p) + 0.5) * 0.5 - 0.5;
  ivec2 base = ivec2(floor(position));
  float sum = 0.0;
  float total = 0.0;
  for (int i = 0; i < 4; ++i) {
    ivec2 corner = base + ivec2(i & 1, i >> 1);
    vec2 bilinear = 1.0 - abs(position - vec2(corner));
    float weight = (bilinear.x * bilinear.y + kWeightBias) * exp(-kDepthSharpness * DepthGap(corner, z) / max(z, 1e-6));
    sum += weight * FetchWorking(ao_result, corner).r;
    total += weight;
  }
  return total > kLeastWeight ? sum / total : AtNearestDepth(base, z);
}

void main() {
  out_color = vec4(vec3(Multiplier(ivec2(gl_FragCoord.xy))), 1.0);
}
