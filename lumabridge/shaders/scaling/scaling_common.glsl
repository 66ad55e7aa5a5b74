// What the FidelityFX passes share. Each is this, its prologue, the published algorithm and its main function.

layout(std140, set = 0, binding = 0) uniform ScalingConstants {
  ivec4 origin;  // xy: the output rectangle's first pixel.
  vec4 size;     // xy: the input image, at the top left of its texture; zw: the output rectangle.
  vec4 param;    // x: the sharpness.
};
layout(set = 0, binding = 1) uniform sampler2D source;
layout(location = 0) out vec4 out_color;

uvec2 OutputPixel() {
  return uvec2(ivec2(gl_FragCoord.xy) - origin.xy);
}

vec4 LoadClamped(ivec2 p) {
  return texelFetch(source, clamp(p, ivec2(0), ivec2(size.xy) - 1), 0);
}
