// A 3x3 blur that stops at edges, two pixels a thread. With FINAL_APPLY it goes on to the colour's multiplier.

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 1) uniform sampler2D src_edges;
layout(set = 0, binding = 2) uniform sampler2D src_ao;
layout(set = 0, binding = 3, rgba8) uniform writeonly image2D out_ao;

const float kDiagonalWeight = 0.85 * 0.5;
// A pixel cut off on nearly all sides still takes a little from its neighbours, or it would flicker.
const float kLeakThreshold = 2.5;
const float kLeakStrength = 0.5;

// Left, right, top, bottom.
vec4 EdgesAt(ivec2 p) {
  uint bits = uint(FetchWorking(src_edges, p).g * 255.5);
  return vec4((uvec4(bits) >> uvec4(6, 4, 2, 0)) & 3u) / 3.0;
}

float ValueAt(ivec2 p, int x, int y) {
  return FetchWorking(src_ao, p + ivec2(x, y)).r;
}

float Denoise(ivec2 p, float own_weight) {
  vec4 left = EdgesAt(p - ivec2(1, 0));
  vec4 right = EdgesAt(p + ivec2(1, 0));
  vec4 top = EdgesAt(p - ivec2(0, 1));
  vec4 bottom = EdgesAt(p + ivec2(0, 1));

  // Two pixels are joined only as far as both say so.
  vec4 sides = EdgesAt(p) * vec4(left.y, right.x, top.w, bottom.z);
  float leak = SATURATE(4.0 - kLeakThreshold - dot(sides, vec4(1.0))) / (4.0 - kLeakThreshold);
  sides = SATURATE(sides + leak * kLeakStrength);
  vec4 corners = kDiagonalWeight * vec4(sides.x * left.z + sides.z * top.x, sides.y * right.z + sides.z * top.y,
                                        sides.x * left.w + sides.w * bottom.x, sides.y * right.w + sides.w * bottom.y);

  float sum = own_weight * ValueAt(p, 0, 0) +
              dot(sides, vec4(ValueAt(p, -1, 0), ValueAt(p, 1, 0), ValueAt(p, 0, -1), ValueAt(p, 0, 1))) +
              dot(corners, vec4(ValueAt(p, -1, -1), ValueAt(p, 1, -1), ValueAt(p, -1, 1), ValueAt(p, 1, 1)));
  return sum / (own_weight + dot(sides + corners, vec4(1.0)));
}

#if FINAL_APPLY
layout(set = 0, binding = 4) uniform sampler2D scene_color;
layout(set = 0, binding = 5) uniform sampler2D view_depth;
layout(set = 0, binding = 6) uniform sampler2D surface_color;
layout(set = 0, binding = 7) uniform sampler2D surface_depth;
layout(set = 0, binding = 8) uniform sampler2D scene_depth;

float Luminance(vec3 color) {
  return dot(color, vec3(0.299, 0.587, 0.114));
}

// How much of the pixel's light is its surface's own, and not added by translucent draws (D188).
float SurfaceShare(ivec2 p, float luminance) {
  if (!SURFACES_KEPT || luminance <= 1.0 / 255.0) return 1.0;
  if (abs(SceneSum(scene_depth, p).r - FetchWorking(surface_depth, p).r) > kSameDepth) return 1.0;
  return SATURATE(Luminance(FetchWorking(surface_color, p).rgb) / luminance);
}

float Result(ivec2 p) {
  if (FetchWorking(view_depth, p).r >= FAR_CUT_OFF) return 1.0;

  float multiplier = pow(SATURATE(Denoise(p, DENOISE_BLUR) * XE_GTAO_OCCLUSION_TERM_SCALE), STRENGTH_POWER);
  float luminance = Luminance(SceneMean(scene_color, p));
  multiplier = 1.0 - SurfaceShare(p, luminance) * (1.0 - multiplier);
  return BRIGHT_FADE < 1.0 ? mix(multiplier, 1.0, smoothstep(BRIGHT_FADE, 1.0, luminance)) : multiplier;
}
#else
float Result(ivec2 p) {
  return Denoise(p, DENOISE_BLUR / 5.0);
}
#endif

void main() {
  for (int side = 0; side < 2; ++side) {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy) * ivec2(2, 1) + ivec2(side, 0);
    if (all(lessThan(p, WORKING_SIZE))) imageStore(out_ao, p, vec4(Result(p), 0.0, 0.0, 1.0));
  }
}
