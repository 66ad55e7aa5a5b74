#version 450

layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_motion;
layout(location = 0) out vec2 v_motion;

void main() {
  v_motion = in_motion;
  gl_Position = vec4(in_position, 0.0, 1.0);
}
