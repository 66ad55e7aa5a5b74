// Keeps each surface's colour as it was before translucent draws added to it (D188).

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 1) uniform sampler2D scene_color;
layout(set = 0, binding = 2) uniform sampler2D scene_depth;
layout(set = 0, binding = 3, rgba8) uniform writeonly image2D out_color;
layout(set = 0, binding = 4, r32f) uniform image2D out_depth;

void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(p, WORKING_SIZE))) return;

  // Where the depth is unchanged, the scene shows the same surface, by now with translucent light over it.
  float depth = SceneSum(scene_depth, p).r;
  if (!FIRST_COPY && abs(imageLoad(out_depth, p).r - depth) <= kSameDepth) return;
  imageStore(out_color, p, vec4(SceneMean(scene_color, p), 1.0));
  imageStore(out_depth, p, vec4(depth));
}
