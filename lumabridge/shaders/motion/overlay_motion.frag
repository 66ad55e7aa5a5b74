#version 450
// The 2D layer lies on the near plane, in front of everything in the view.

layout(location = 0) in vec2 v_motion;
layout(location = 0) out vec2 out_motion;
layout(location = 1) out float out_depth;

void main() {
  out_motion = v_motion;
  out_depth = 0.0;
}
