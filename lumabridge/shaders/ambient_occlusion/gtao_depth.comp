// The view depth and its four smaller levels. A thread takes 2x2 pixels, so a group's 16x16 end in one texel.

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 1) uniform sampler2D src_depth;
layout(set = 0, binding = 2, r32f) uniform writeonly image2D out_depth0;
layout(set = 0, binding = 3, r32f) uniform writeonly image2D out_depth1;
layout(set = 0, binding = 4, r32f) uniform writeonly image2D out_depth2;
layout(set = 0, binding = 5, r32f) uniform writeonly image2D out_depth3;
layout(set = 0, binding = 6, r32f) uniform writeonly image2D out_depth4;

const float kRangeFactor = 0.75;

shared float depths[8][8];

float WorkingDepth(ivec2 p) {
  float nearest = kLargestFloat;
  for (int i = 0; i < kSceneTexels; ++i) nearest = min(nearest, ViewDepth(SceneTexel(src_depth, p, i).r));
  return nearest;
}

// A mean that leaves out what is well in front of the farthest depth, so that thin objects cast no wide shade.
float FilterDepths(vec4 z) {
  float radius = kRangeFactor * RADIUS * XE_GTAO_RADIUS_MULTIPLIER;
  vec4 gap = max(max(z.x, z.y), max(z.z, z.w)) - z;
  vec4 weight = vec4(Falloff(gap.x, radius), Falloff(gap.y, radius), Falloff(gap.z, radius), Falloff(gap.w, radius));
  return min(dot(weight / dot(weight, vec4(1.0)), z), kLargestFloat);
}

void Store(int level, ivec2 p, float z) {
  if (any(greaterThanEqual(p, max(WORKING_SIZE >> level, 1)))) return;
  switch (level) {
    case 0: imageStore(out_depth0, p, vec4(z)); break;
    case 1: imageStore(out_depth1, p, vec4(z)); break;
    case 2: imageStore(out_depth2, p, vec4(z)); break;
    case 3: imageStore(out_depth3, p, vec4(z)); break;
    case 4: imageStore(out_depth4, p, vec4(z)); break;
  }
}

// Each thread at a corner of a square of twice `apart` threads makes that square's texel.
void Reduce(int level, int apart) {
  memoryBarrierShared();
  barrier();
  ivec2 t = ivec2(gl_LocalInvocationID.xy);
  if (t % (2 * apart) != ivec2(0)) return;
  float z = FilterDepths(vec4(depths[t.x][t.y], depths[t.x + apart][t.y], depths[t.x][t.y + apart],
                              depths[t.x + apart][t.y + apart]));
  depths[t.x][t.y] = z;
  Store(level, ivec2(gl_GlobalInvocationID.xy) / (2 * apart), z);
}

void main() {
  ivec2 base = ivec2(gl_GlobalInvocationID.xy);
  vec4 z;
  for (int i = 0; i < 4; ++i) {
    ivec2 p = 2 * base + ivec2(i & 1, i >> 1);
    z[i] = WorkingDepth(p);
    Store(0, p, z[i]);
  }
  float filtered = FilterDepths(z);
  depths[gl_LocalInvocationID.x][gl_LocalInvocationID.y] = filtered;
  Store(1, base, filtered);

  Reduce(2, 1);
  Reduce(3, 2);
  Reduce(4, 4);
}
