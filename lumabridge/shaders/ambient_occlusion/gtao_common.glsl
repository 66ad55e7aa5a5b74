#version 450
// Ground-truth ambient occlusion, after the published XeGTAO algorithm and with its default constants.

layout(std140, set = 0, binding = 0) uniform GtaoConstants {
  vec4 viewport;      // The working size, then its reciprocal.
  vec4 depth_unpack;  // The camera's depth scale and offset; the viewport's least depth and 1 / its range.
  vec4 ndc_to_view;   // Factor and addend from a texture coordinate to the view's x and y at depth 1.
  vec4 params0;
  vec4 params1;
  ivec4 params2;
  vec4 params3;
};

#define WORKING_SIZE ivec2(viewport.xy)
#define PIXEL_SIZE viewport.zw
#define RADIUS params0.x
#define FINAL_VALUE_POWER params0.z
#define DENOISE_BLUR params0.w
#define LEVEL_OFFSET params1.x
#define STRENGTH_POWER params1.y
#define BRIGHT_FADE params1.z
#define FAR_CUT_OFF params1.w
#define NOISE_INDEX params2.x
#define FULL_SIZE params2.yz
#define SURFACES_KEPT (params3.x != 0.0)
#define FIRST_COPY (params3.y != 0.0)

#define XE_GTAO_PI 3.1415926535897932
#define XE_GTAO_PI_HALF 1.5707963267948966
#define XE_GTAO_RADIUS_MULTIPLIER 1.457
#define XE_GTAO_FALLOFF_RANGE 0.615
#define XE_GTAO_SAMPLE_DISTRIBUTION_POWER 2.0
#define XE_GTAO_OCCLUSION_TERM_SCALE 1.5

#define SATURATE(x) clamp(x, 0.0, 1.0)

const float kLargestFloat = 3.402823466e+38;
const float kSameDepth = 1e-6;

float ViewDepth(float stored) {
  float divisor = depth_unpack.y - (stored - depth_unpack.z) * depth_unpack.w;
  // With reversed depth the division would put an infinitely distant sky at minus infinity.
  return divisor == 0.0 ? kLargestFloat : clamp(depth_unpack.x / divisor, 0.0, kLargestFloat);
}

// 1 for what is near, falling to 0 at the radius.
float Falloff(float gap, float radius) {
  return SATURATE((radius - gap) / (XE_GTAO_FALLOFF_RANGE * radius));
}

vec4 FetchWorking(sampler2D image, ivec2 p) {
  return texelFetch(image, clamp(p, ivec2(0), WORKING_SIZE - 1), 0);
}

vec4 FetchFull(sampler2D image, ivec2 p) {
  return texelFetch(image, min(p, FULL_SIZE - 1), 0);
}
