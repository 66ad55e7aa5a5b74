// The horizon search: how much of each pixel's hemisphere is open, and which of its neighbours share its surface.
// Needs SLICE_COUNT and STEPS_PER_SLICE.

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 1) uniform sampler2D src_view_depth;
layout(set = 0, binding = 2, rgba8) uniform writeonly image2D out_term;

const float kDeepest = 1e15;         // Stands for infinity: its square is still finite.
const float kTooClosePixels = 1.3;   // A nearer sample would be the pixel itself.
const float kTowardsCamera = 0.99999;  // Keeps a surface from shading itself through rounding.
const float kDepthLevels = 5.0;
const float kLeastVisibility = 0.03;
const float kGoldenRatio = 0.6180339887498948;
const uint kNoiseTile = 64u;

vec3 ViewPosition(vec2 uv, float z) {
  return vec3((ndc_to_view.xy * uv + ndc_to_view.zw) * z, z);
}

float DepthAt(ivec2 p) {
  return min(FetchWorking(src_view_depth, p).r, kDeepest);
}

float FastAcos(float cosine) {
  float x = min(abs(cosine), 1.0);
  float angle = (XE_GTAO_PI_HALF - 0.156583 * x) * sqrt(1.0 - x);
  return cosine >= 0.0 ? angle : XE_GTAO_PI - angle;
}

uint HilbertIndex(uvec2 p) {
  p %= kNoiseTile;
  uint index = 0u;
  for (uint level = kNoiseTile / 2u; level > 0u; level /= 2u) {
    uvec2 region = min(p & level, 1u);
    index += level * level * ((3u * region.x) ^ region.y);
    if (region.y == 0u) p = (region.x == 1u ? kNoiseTile - 1u - p : p).yx;
  }
  return index;
}

// The R2 sequence along a Hilbert curve. x turns the slices, y shifts the steps.
vec2 Noise(ivec2 p) {
  uint index = HilbertIndex(uvec2(p)) + 288u * (uint(NOISE_INDEX) % 64u);
  return fract(0.5 + float(index) * vec2(0.75487766624669276, 0.56984029099805327));
}

// Left, right, top, bottom: 1 where the neighbour continues the surface, 0 across a step in depth.
vec4 Edges(float z, vec4 neighbors) {
  vec4 steps = neighbors - z;
  vec2 slope = 0.5 * (steps.yw - steps.xz);
  vec4 off_slope = steps + vec4(slope.x, -slope.x, slope.y, -slope.y);
  return SATURATE(1.25 - min(abs(steps), abs(off_slope)) / (z * 0.011));
}

float PackEdges(vec4 edges) {
  return dot(round(edges * 2.9), vec4(64.0, 16.0, 4.0, 1.0) / 255.0);
}

vec3 Normal(vec2 uv, float z, vec4 neighbors, vec4 edges) {
  vec3 center = ViewPosition(uv, z);
  vec3 left = normalize(ViewPosition(uv - vec2(PIXEL_SIZE.x, 0.0), neighbors.x) - center);
  vec3 right = normalize(ViewPosition(uv + vec2(PIXEL_SIZE.x, 0.0), neighbors.y) - center);
  vec3 top = normalize(ViewPosition(uv - vec2(0.0, PIXEL_SIZE.y), neighbors.z) - center);
  vec3 bottom = normalize(ViewPosition(uv + vec2(0.0, PIXEL_SIZE.y), neighbors.w) - center);
  vec4 trust = SATURATE(edges.xzyw * edges.zywx + 0.01);
  return normalize(trust.x * cross(left, top) + trust.y * cross(top, right) + trust.z * cross(right, bottom) +
                   trust.w * cross(bottom, left));
}

struct Point {
  vec2 uv;
  vec3 position;
  vec3 to_camera;
  vec3 normal;
  float radius;
  float radius_pixels;
  vec2 noise;
};

// The cosine, to the camera's direction, of the horizon that one sample makes; `open` when it is out of reach.
float HorizonCos(Point point, vec2 uv, float level, float open) {
  vec3 delta = ViewPosition(uv, min(textureLod(src_view_depth, uv, level).r, kDeepest)) - point.position;
  float gap = length(delta);
  return mix(open, dot(delta / gap, point.to_camera), Falloff(gap, point.radius));
}

float SliceVisibility(Point point, int slice) {
  float phi = (float(slice) + point.noise.x) / float(SLICE_COUNT) * XE_GTAO_PI;
  vec3 direction = vec3(cos(phi), sin(phi), 0.0);
  vec2 reach = vec2(direction.x, -direction.y) * point.radius_pixels;

  vec3 tangent = direction - dot(direction, point.to_camera) * point.to_camera;
  vec3 axis = normalize(cross(tangent, point.to_camera));
  vec3 normal = point.normal - axis * dot(point.normal, axis);
  float normal_length = length(normal);
  float cos_n = SATURATE(dot(normal, point.to_camera) / normal_length);
  float n = sign(dot(tangent, normal)) * FastAcos(cos_n);

  // x is the side that `direction` points to, y the other.
  vec2 open = cos(n + vec2(XE_GTAO_PI_HALF, -XE_GTAO_PI_HALF));
  vec2 horizon = open;
  for (int i = 0; i < STEPS_PER_SLICE; ++i) {
    float jitter = fract(point.noise.y + float(slice + i * STEPS_PER_SLICE) * kGoldenRatio);
    float along = pow((float(i) + jitter) / float(STEPS_PER_SLICE), XE_GTAO_SAMPLE_DISTRIBUTION_POWER);
    vec2 pixels = (along + kTooClosePixels / point.radius_pixels) * reach;
    float level = clamp(log2(length(pixels)) - LEVEL_OFFSET, 0.0, kDepthLevels);
    vec2 offset = round(pixels) * PIXEL_SIZE;
    horizon = max(horizon, vec2(HorizonCos(point, point.uv + offset, level, open.x),
                                HorizonCos(point, point.uv - offset, level, open.y)));
  }

  vec2 h = vec2(FastAcos(horizon.x), -FastAcos(horizon.y));
  vec2 arcs = (cos_n + 2.0 * h * sin(n) - cos(2.0 * h - n)) / 4.0;
  // Leaning towards 1 offsets the darkening of steep slopes.
  return mix(normal_length, 1.0, 0.05) * (arcs.x + arcs.y);
}

void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(p, WORKING_SIZE))) return;

  float z = DepthAt(p);
  vec4 neighbors =
      vec4(DepthAt(p - ivec2(1, 0)), DepthAt(p + ivec2(1, 0)), DepthAt(p - ivec2(0, 1)), DepthAt(p + ivec2(0, 1)));
  vec4 edges = Edges(z, neighbors);

  Point point;
  point.uv = (vec2(p) + 0.5) * PIXEL_SIZE;
  point.normal = Normal(point.uv, z, neighbors, edges);
  point.position = ViewPosition(point.uv, z * kTowardsCamera);
  point.to_camera = normalize(-point.position);
  point.radius = RADIUS * XE_GTAO_RADIUS_MULTIPLIER;
  point.radius_pixels = point.radius / (point.position.z * ndc_to_view.x * PIXEL_SIZE.x);
  point.noise = Noise(p);

  // A radius of a few pixels says little, so the effect fades out with it.
  float visibility = 0.5 * SATURATE((10.0 - point.radius_pixels) / 100.0);
  for (int slice = 0; slice < SLICE_COUNT; ++slice) visibility += SliceVisibility(point, slice);
  visibility = max(kLeastVisibility, pow(max(visibility / float(SLICE_COUNT), 0.0), FINAL_VALUE_POWER));

  // Before the denoise a pixel may exceed 1, and its mean with its neighbours must not lose that.
  imageStore(out_term, p, vec4(SATURATE(visibility / XE_GTAO_OCCLUSION_TERM_SCALE), PackEdges(edges), 0.0, 1.0));
}
