// What both stages of a translated shader share. The translator puts its definitions and the system constants ahead of
// this text, and the stage's own text and the program after it.

#define SYSTEM xe_uniform_system_constants
#define FLAG(mask) ((SYSTEM.flags & (mask)) != 0u)

#if FLOAT_CONSTANT_COUNT > 0
layout(set = 1, binding = FLOAT_CONSTANT_BINDING, std140) uniform XeFloatConstants {
  vec4 values[FLOAT_CONSTANT_COUNT];
} xe_uniform_float_constants;
#define FLOAT_CONSTANT(place) xe_uniform_float_constants.values[place]
#endif

layout(set = 1, binding = 3, std140) uniform XeBoolLoopConstants {
  uvec4 bools[2];
  uvec4 loops[8];
} xe_uniform_bool_loop_constants;

layout(set = 1, binding = 4, std140) uniform XeFetchConstants {
  uvec4 words[48];
} xe_uniform_fetch_constants;

vec4 r[REGISTER_COUNT];

void RunProgram();

void ClearRegisters() {
  for (int i = 0; i < REGISTER_COUNT; ++i) r[i] = vec4(0.0);
}

vec4 Saturate(vec4 value) { return clamp(value, 0.0, 1.0); }

bool BoolConstant(uint number) {
  return ((xe_uniform_bool_loop_constants.bools[number >> 7][(number >> 5) & 3u] >> (number & 31u)) & 1u) != 0u;
}

uint FetchConstantWord(uint word) { return xe_uniform_fetch_constants.words[word >> 2][word & 3u]; }

// Textures

// Macros, so that the loads have constant indices and can be specialized.
#define TEXTURE_SIGNS(slot) bitfieldExtract(SYSTEM.textureSigns[slot / 16][slot / 4 % 4], slot % 4 * 8, 8)
#define TEXTURE_SWIZZLE(slot) bitfieldExtract(SYSTEM.textureSwizzles[slot / 8][slot / 2 % 4], slot % 2 * 12, 12)

const uint kSigned = 1u, kBiased = 2u, kGamma = 3u;
const uint kAllSigned = 0x55u;
const uint kFirstConstantSource = 4u;

bool HasUnsigned(uint signs) { return signs != kAllSigned; }
bool HasSigned(uint signs) { return (signs & kAllSigned & ~(signs >> 1)) != 0u; }

vec2 TextureSize(uint slot) {
  uint size = FetchConstantWord(slot * 6u + 2u);
  return vec2(bitfieldExtract(size, 0, 13), bitfieldExtract(size, 13, 13)) + 1.0;
}

// A resolve drawn at the render scale has more texels than the guest knows of, and a neighbour is one of those away.
vec2 HostTexelSize(uint slot) {
  bool scaled = ((SYSTEM.texturesAtRenderScale >> slot) & 1u) != 0u;
  return (scaled ? INVERSE_DRAW_SCALE : vec2(1.0)) / TextureSize(slot);
}

// Gamma textures and targets use the sRGB curve.
float FromGamma(float value) { return value <= 0.04045 ? value / 12.92 : pow((value + 0.055) / 1.055, 2.4); }
float ToGamma(float value) { return value <= 0.0031308 ? value * 12.92 : 1.055 * pow(value, 1.0 / 2.4) - 0.055; }

float DecodeComponent(vec4 asUnsigned, vec4 asSigned, uint signs, uint swizzle, int component) {
#if VIEWS_SWIZZLE
  uint source = uint(component);
#else
  uint source = bitfieldExtract(swizzle, 3 * component, 3);
  if (source >= kFirstConstantSource) return float(source & 1u);
#endif
  uint kind = bitfieldExtract(signs, 2 * component, 2);
  if (kind == kSigned) return asSigned[source];
  float value = asUnsigned[source];
  if (kind == kBiased) return value * 2.0 - 1.0;
  return kind == kGamma ? FromGamma(value) : value;
}

vec4 DecodeTexel(vec4 asUnsigned, vec4 asSigned, uint signs, uint swizzle) {
  return vec4(DecodeComponent(asUnsigned, asSigned, signs, swizzle, 0),
              DecodeComponent(asUnsigned, asSigned, signs, swizzle, 1),
              DecodeComponent(asUnsigned, asSigned, signs, swizzle, 2),
              DecodeComponent(asUnsigned, asSigned, signs, swizzle, 3));
}
