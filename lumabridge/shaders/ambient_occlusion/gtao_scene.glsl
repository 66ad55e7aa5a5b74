// The scene's texels under a working pixel. Needs HALF_RES.

const int kSceneSpan = 1 + HALF_RES;
const int kSceneTexels = kSceneSpan * kSceneSpan;

vec4 SceneTexel(sampler2D image, ivec2 p, int index) {
  return FetchFull(image, p * kSceneSpan + ivec2(index & 1, index >> 1));
}

vec4 SceneSum(sampler2D image, ivec2 p) {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < kSceneTexels; ++i) sum += SceneTexel(image, p, i);
  return sum;
}

vec3 SceneMean(sampler2D image, ivec2 p) {
  return SceneSum(image, p).rgb / float(kSceneTexels);
}
