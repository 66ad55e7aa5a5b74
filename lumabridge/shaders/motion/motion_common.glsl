#version 450
// What the passes over the main view's depth share.

layout(set = 0, binding = 0) uniform MotionConstants {
  mat4 reprojection;  // This frame's clip position to the last frame's.
  vec4 size;          // Width, height, and their inverses.
  vec4 jitter;        // In pixels: x right, y down.
  vec4 depth_range;   // The depths stored at the near plane and at the far plane.
};

layout(set = 0, binding = 1) uniform sampler2D depthTex;

// The projection's own depth, whichever way the viewport stores it.
float ProjectionDepth() {
  float stored = texelFetch(depthTex, ivec2(gl_FragCoord.xy), 0).r;
  return (stored - depth_range.x) / (depth_range.y - depth_range.x);
}
