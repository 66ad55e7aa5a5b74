// A translated pixel shader around its program.

#if EARLY_DEPTH_STENCIL
layout(early_fragment_tests) in;
#endif

#if INPUT_POINT_COORDINATES
layout(location = POINT_COORDINATES_LOCATION) in vec2 xe_in_point_coordinates;
#endif

vec4 colors[4];
vec4 depth;
// A killed pixel runs on to the end, so that its neighbours' texture fetches keep their derivatives.
bool killed;

void LoadInterpolators();
void StoreColors();

// The position in guest pixels, whole at a pixel's centre.
vec4 PixelParameters() {
  vec4 parameters = vec4(floor(gl_FragCoord.xy) * SYSTEM.inverseTargetScale, 0.0, 0.0);
#if INPUT_POINT_COORDINATES
  parameters.zw = xe_in_point_coordinates;
#endif
  return parameters;
}

// A compare function has one bit for each outcome that passes.
const uint kLess = 1u, kEqual = 2u, kGreater = 4u, kAlways = 7u;

bool PassesAlphaTest(float alpha) {
  uint function = bitfieldExtract(SYSTEM.flags, ALPHA_FUNCTION_SHIFT, 3);
  if (function == kAlways) return true;
  uint outcome = alpha < SYSTEM.alphaReference ? kLess : alpha == SYSTEM.alphaReference ? kEqual : kGreater;
  return (function & outcome) != 0u;
}

// With one sample a pixel, alpha to coverage is a 2x2 dither whose thresholds the guest chooses.
bool IsCovered(float alpha) {
  if ((SYSTEM.alphaToMask & ALPHA_TO_MASK_ON) == 0u) return true;
  ivec2 inQuad = ivec2(gl_FragCoord.xy) & 1;
  return alpha >= 1.0 - 0.25 * float(bitfieldExtract(SYSTEM.alphaToMask, 2 * (inQuad.x + 2 * inQuad.y), 2));
}

vec4 FinishColor(int target) {
  vec4 color = colors[target] * SYSTEM.colorScales[target];
  if (!FLAG(FIRST_GAMMA_TARGET << target)) return color;
  color = Saturate(color);
  return vec4(ToGamma(color.r), ToGamma(color.g), ToGamma(color.b), color.a);
}

void main() {
  ClearRegisters();
  LoadInterpolators();
  for (int i = 0; i < 4; ++i) colors[i] = vec4(0.0);
  depth = vec4(0.0);
  killed = false;
  RunProgram();

#if TESTS_ALPHA
  killed = killed || !PassesAlphaTest(colors[0].a);
#endif
#if TESTS_ALPHA && ALPHA_TO_COVERAGE
  killed = killed || !IsCovered(colors[0].a);
#endif
#if KILLS_PIXELS || TESTS_ALPHA
  if (killed) discard;
#endif
#if WRITES_DEPTH
  gl_FragDepth = clamp(depth.x, 0.0, 1.0);
#endif
  StoreColors();
}
