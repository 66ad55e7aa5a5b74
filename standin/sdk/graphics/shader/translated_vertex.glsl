// A translated vertex shader around its program. No variable relies on an initialiser, because the motion variant runs
// main twice.

layout(set = 0, binding = 0, std430) readonly buffer XeSharedMemory {
  uint words[];
} xe_shared_memory;

out gl_PerVertex {
  vec4 gl_Position;
#if OUTPUT_POINT_SIZE
  float gl_PointSize;
#endif
};
// The motion variant is drawn with a depth test for equality.
invariant gl_Position;

#if OUTPUT_POINT_COORDINATES
layout(location = POINT_COORDINATES_LOCATION) out vec2 xe_out_point_coordinates;
#endif

vec4 position;
vec4 pointSize;
vec4 interpolators[16];

void StoreInterpolators();

// Guest memory

const uint kSwap8In16 = 1u, kSwap8In32 = 2u;

uint Swap(uint word, uint endian) {
  if (endian == kSwap8In16 || endian == kSwap8In32) word = ((word & 0x00FF00FFu) << 8) | ((word >> 8) & 0x00FF00FFu);
  return endian >= kSwap8In32 ? (word << 16) | (word >> 16) : word;
}

uint ReadMemory(uint word) { return xe_shared_memory.words[min(word, LAST_MEMORY_WORD)]; }

uvec2 VertexStream(uint constant) {
  return uvec2(FetchConstantWord(2u * constant), FetchConstantWord(2u * constant + 1u));
}

// Words outside the stream read as 0.
uint ReadStream(uvec2 stream, int word) {
  if (uint(word) >= bitfieldExtract(stream.y, 2, 24)) return 0u;
  return Swap(ReadMemory((stream.x >> 2) + uint(word)), stream.y & 3u);
}

// Indices

uint ReadIndex(uint place) {
  uint address = SYSTEM.indexBase + place * (FLAG(INDICES_32_BIT) ? 4u : 2u);
  uint word = ReadMemory(address >> 2);
  return FLAG(INDICES_32_BIT) ? word : bitfieldExtract(word, int(address & 2u) * 8, 16);
}

// The index of the guest's n-th vertex, where the host's own indices count the corners of quads.
uint ExpandedIndex(uint n) { return FLAG(INDEXED) ? Swap(ReadIndex(n), SYSTEM.indexEndian) : n; }

uint PlainIndex() {
  uint index = uint(gl_VertexIndex);
#if !FULL_32_BIT_INDICES
  if (FLAG(INDICES_32_BIT)) index = ReadIndex(index);
#endif
  return !FLAG(INDEXED) && index == SYSTEM.lineLoopClosingIndex ? 0u : Swap(index, SYSTEM.indexEndian);
}

// Vertices

vec4 ToHostClipSpace(vec4 guest) {
  if (!FLAG(W_NOT_RECIPROCAL)) guest.w = 1.0 / guest.w;
  if (FLAG(XY_DIVIDED_BY_W)) guest.xy *= guest.w;
  if (FLAG(Z_DIVIDED_BY_W)) guest.z *= guest.w;
  vec3 scale = vec3(SYSTEM.ndcScaleX, SYSTEM.ndcScaleY, SYSTEM.ndcScaleZ);
  vec3 offset = vec3(SYSTEM.ndcOffsetX, SYSTEM.ndcOffsetY, SYSTEM.ndcOffsetZ);
  return vec4(guest.xyz * scale + offset * guest.w, guest.w);
}

void RunVertex(uint index) {
  ClearRegisters();
  r[0].x = float(clamp((index + SYSTEM.indexOffset) & VERTEX_INDEX_MASK, SYSTEM.smallestIndex, SYSTEM.largestIndex));
  position = vec4(0.0, 0.0, 0.0, 1.0);
  pointSize = vec4(0.0);
  for (int i = 0; i < INTERPOLATOR_COUNT; ++i) interpolators[i] = vec4(0.0);
  RunProgram();
  position = ToHostClipSpace(position);
}

vec2 PointDiameter() {
#if WRITES_POINT_SIZE
  return vec2(clamp(pointSize.x, SYSTEM.smallestPoint, SYSTEM.largestPoint));
#else
  return vec2(SYSTEM.pointWidth, SYSTEM.pointHeight);
#endif
}

void RunPointCorner(uint point, uint corner) {
  RunVertex(ExpandedIndex(point));
  vec2 within = vec2(corner & 1u, corner >> 1);
  vec2 radius = PointDiameter() * vec2(SYSTEM.inverseViewportWidth, SYSTEM.inverseViewportHeight);
  position.xy += (within * 2.0 - 1.0) * vec2(radius.x, -radius.y) * position.w;
#if OUTPUT_POINT_COORDINATES
  xe_out_point_coordinates = within;
#endif
}

float SquaredDistance(vec4 from, vec4 to) {
  vec2 edge = to.xy / to.w - from.xy / from.w;
  return dot(edge, edge);
}

// The longest edge between a rectangle's three vertices is its diagonal; the strip starts at the vertex opposite.
uint RightAngleVertex(vec4 positions[3]) {
  float facing0 = SquaredDistance(positions[1], positions[2]);
  float facing1 = SquaredDistance(positions[2], positions[0]);
  float facing2 = SquaredDistance(positions[0], positions[1]);
  return facing0 >= max(facing1, facing2) ? 0u : facing1 >= facing2 ? 1u : 2u;
}

// The fourth corner is the first one mirrored across the diagonal.
vec4 RectangleCorner(vec4 values[3], uint first, uint corner) {
  if (corner < 3u) return values[(first + corner) % 3u];
  return values[(first + 1u) % 3u] + values[(first + 2u) % 3u] - values[first];
}

void RunRectangleCorner(uint rectangle, uint corner) {
  vec4 positions[3];
  vec4 values[16][3];
  for (uint vertex = 0u; vertex < 3u; ++vertex) {
    RunVertex(ExpandedIndex(rectangle * 3u + vertex));
    positions[vertex] = position;
    for (int i = 0; i < INTERPOLATOR_COUNT; ++i) values[i][vertex] = interpolators[i];
  }
  uint first = RightAngleVertex(positions);
  position = RectangleCorner(positions, first, corner);
  for (int i = 0; i < INTERPOLATOR_COUNT; ++i) interpolators[i] = RectangleCorner(values[i], first, corner);
}

void main() {
#if EXPANDS_POINTS
  RunPointCorner(uint(gl_VertexIndex) >> 2, uint(gl_VertexIndex) & 3u);
#elif EXPANDS_RECTANGLES
  RunRectangleCorner(uint(gl_VertexIndex) >> 2, uint(gl_VertexIndex) & 3u);
#else
  RunVertex(PlainIndex());
#endif
  gl_Position = position;
#if OUTPUT_POINT_SIZE
  gl_PointSize = PointDiameter().x;
#endif
  StoreInterpolators();
}
