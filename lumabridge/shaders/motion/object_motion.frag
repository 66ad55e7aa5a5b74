#version 450
// Where a moving object's surface was in the last frame, as an offset in pixels.

layout(set = 0, binding = 0) uniform XeMotionConstants {
  vec4 ndc_to_pixels;  // Half the viewport's width, and minus half its height.
};

layout(location = 30) in vec4 previous_position;
layout(location = 31) in vec4 current_position;
layout(location = 0) out vec2 out_motion;

void main() {
  vec2 moved = previous_position.xy / previous_position.w - current_position.xy / current_position.w;
  out_motion = moved * ndc_to_pixels.xy;
}
