layout(set = 0, binding = 0) uniform sampler2DMS source;
layout(location = 0) out vec4 color;

void main() { color = texelFetch(source, TexelAtSameOffset(), max(options.z, 0)).rrrr; }
