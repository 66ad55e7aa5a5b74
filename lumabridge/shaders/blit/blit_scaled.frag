layout(set = 0, binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 color;

void main() { color = FinishFiltered(textureLod(source, StretchedPosition() / vec2(textureSize(source, 0)), 0.0)); }
