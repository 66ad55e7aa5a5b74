layout(std140, set = 0, binding = 0) uniform AAConstants {
  vec4 rt_metrics;  // Of the target: 1 / width, 1 / height, width, height.
};
