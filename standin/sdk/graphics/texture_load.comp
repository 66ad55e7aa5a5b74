// Untiles a guest texture and converts its blocks. The addresses follow <rex/graphics/texture_layout.h>.
//
// Defined before this text: the version; the group size; GUEST_BYTES and HOST_BYTES (of a block), BLOCKS_PER_THREAD;
// TEXELS_X and TEXELS_Y (host blocks that one guest block gives); DECODE, an expression for the host block at `at`
// within `block`.

layout(local_size_x = GROUP_WIDTH, local_size_y = GROUP_HEIGHT) in;

layout(set = 0, binding = 0, std430) writeonly buffer Destination { uint words[]; } destination;
layout(set = 1, binding = 0, std430) readonly buffer Source { uint words[]; } source;

layout(push_constant) uniform Constants {
  uint flags;
  uint guestOffset;
  uint guestPitch;
  uint guestZStride;
  uint sizeX;
  uint sizeY;
  uint sizeZ;
  uint hostOffset;
  uint hostPitch;
  uint height;
} load;

const uint kTileBlocks = 32u;
const uint kSwap8In16 = 1u, kSwap8In32 = 2u, kSwap16In32 = 3u;

uint Bits(uint word, uint first, uint count) { return bitfieldExtract(word, int(first), int(count)); }

// Reading the guest's blocks

uint SpreadBits(uint bits) {
  bits = (bits | (bits << 4u)) & 0x0F0Fu;
  bits = (bits | (bits << 2u)) & 0x3333u;
  return (bits | (bits << 1u)) & 0x5555u;
}

uint BlockOffset(uint x, uint row) {
  bool tiled = Bits(load.flags, 0u, 1u) != 0u;
  if (!tiled) return row * load.guestPitch + x * GUEST_BYTES;
  uint tile = (row / kTileBlocks) * (load.guestPitch / kTileBlocks) + x / kTileBlocks;
  uint inTile = SpreadBits(x % kTileBlocks) | (SpreadBits(row % kTileBlocks) << 1u);
  return (tile * kTileBlocks * kTileBlocks + inTile) * GUEST_BYTES;
}

uint ReadWord(uint index) {
  uint word = source.words[index];
  uint endian = Bits(load.flags, 2u, 2u);
  if (endian == kSwap8In16 || endian == kSwap8In32) word = ((word & 0x00FF00FFu) << 8u) | ((word >> 8u) & 0x00FF00FFu);
  if (endian == kSwap8In32 || endian == kSwap16In32) word = (word << 16u) | (word >> 16u);
  return word;
}

uvec4 ReadBlock(uint x, uint row) {
  uint offset = load.guestOffset + BlockOffset(x, row);
  uvec4 block = uvec4(ReadWord(offset / 4u), 0u, 0u, 0u);
  if (GUEST_BYTES < 4u) block.x = Bits(block.x, 8u * (offset % 4u), 8u * GUEST_BYTES);
  for (uint i = 1u; i < GUEST_BYTES / 4u; ++i) block[i] = ReadWord(offset / 4u + i);
  return block;
}

// Packed formats

// A field of `count` bits as the nearest fraction of `full`.
uint Widen(uint word, uint first, uint count, uint full) {
  uint largest = (1u << count) - 1u;
  return (Bits(word, first, count) * full + largest / 2u) / largest;
}

uint Rgba8(uvec4 color) { return color.r | (color.g << 8u) | (color.b << 16u) | (color.a << 24u); }

uvec4 Unpack(uint word, uvec4 widths, uint full) {
  return uvec4(Widen(word, 0u, widths.r, full), Widen(word, widths.r, widths.g, full),
               Widen(word, widths.r + widths.g, widths.b, full),
               widths.a == 0u ? full : Widen(word, widths.r + widths.g + widths.b, widths.a, full));
}

uint ToRgba8(uint word, uvec4 widths) { return Rgba8(Unpack(word, widths, 0xFFu)); }

uvec4 ToRgba16(uint word, uvec4 widths) {
  uvec4 color = Unpack(word, widths, 0xFFFFu);
  return uvec4(color.r | (color.g << 16u), color.b | (color.a << 16u), 0u, 0u);
}

uint SwapRedBlue555(uint word) { return (word & 0x83E0u) | (Bits(word, 0u, 5u) << 10u) | Bits(word, 10u, 5u); }

// The six-bit component goes to the middle, where the host has one; the format's swizzle puts it back.
uint SwapGreenBlue556(uint word) { return Bits(word, 0u, 5u) | (Bits(word, 10u, 6u) << 5u) | (Bits(word, 5u, 5u) << 11u); }

// Two texels that share red and blue; the arguments are byte numbers.
uint SharedChroma(uint word, uint red, uint green, uint blue) {
  return Rgba8(uvec4(Bits(word, 8u * red, 8u), Bits(word, 8u * green, 8u), Bits(word, 8u * blue, 8u), 0xFFu));
}

// Depth is the upper 24 bits; the stencil is dropped.
uint DepthUnorm(uint word) { return floatBitsToUint(float(word >> 8u) / 16777215.0); }

// Four bits of exponent, biased by 15, over twenty of mantissa.
uint DepthFloat(uint word) {
  uint exponent = Bits(word, 28u, 4u);
  uint mantissa = Bits(word, 8u, 20u) | (exponent == 0u ? 0u : 1u << 20u);
  return floatBitsToUint(ldexp(float(mantissa), int(max(exponent, 1u)) - 15 - 20));
}

// Compressed formats

uint TexelIndex(uvec2 at) { return 4u * at.y + at.x; }

uvec4 FourStepColor(uvec4 first, uvec4 second, uint code) {
  uint weight = Bits(0x9Cu, 2u * code, 2u);  // Of the second colour, in thirds: 0, 3, 1, 2.
  return (first * (3u - weight) + second * weight + 1u) / 3u;
}

uvec4 DxtColor(uvec2 block, uvec2 at, bool mayBeTransparent) {
  uint ends[2] = {Bits(block.x, 0u, 16u), Bits(block.x, 16u, 16u)};
  uvec4 first = Unpack(ends[0], uvec4(5u, 6u, 5u, 0u), 0xFFu).bgra;
  uvec4 second = Unpack(ends[1], uvec4(5u, 6u, 5u, 0u), 0xFFu).bgra;
  uint code = Bits(block.y, 2u * TexelIndex(at), 2u);
  if (code < 2u || !mayBeTransparent || ends[0] > ends[1]) return FourStepColor(first, second, code);
  return code == 2u ? (first + second + 1u) / 2u : uvec4(0u);
}

uint DxtWithAlpha(uvec2 block, uvec2 at, uint alpha) { return Rgba8(uvec4(DxtColor(block, at, false).rgb, alpha)); }

uint ExplicitAlpha(uvec2 block, uvec2 at) { return Widen(at.y < 2u ? block.x : block.y, 4u * (TexelIndex(at) % 8u), 4u, 0xFFu); }

uint InterpolatedAlpha(uvec2 block, uvec2 at) {
  uint first = Bits(block.x, 0u, 8u);
  uint second = Bits(block.x, 8u, 8u);
  uint codes = at.y < 2u ? (block.x >> 16u) | (block.y << 16u) : block.y >> 8u;
  uint code = Bits(codes, 3u * (TexelIndex(at) % 8u), 3u);
  if (code < 2u) return code == 0u ? first : second;
  if (first > second) return (first * (8u - code) + second * (code - 1u) + 3u) / 7u;
  if (code < 6u) return (first * (6u - code) + second * (code - 1u) + 2u) / 5u;
  return code == 6u ? 0u : 0xFFu;
}

// Two end points of two bytes each, and two bits a texel.
uint Ctx1(uvec2 block, uvec2 at) {
  uvec4 ends = Unpack(block.x, uvec4(8u), 0xFFu);
  uvec4 color = FourStepColor(ends.xyxy, ends.zwzw, Bits(block.y, 2u * TexelIndex(at), 2u));
  return color.x | (color.y << 8u);
}

uvec4 Decode(uvec4 block, uvec2 at) { return uvec4(DECODE); }

// Writes one host row of a thread's blocks from the word `next` on. A run always fills whole words.
void WriteRun(uvec4 blocks[BLOCKS_PER_THREAD], uint y, uint next) {
  uint gathered = 0u;
  for (uint i = 0u; i < BLOCKS_PER_THREAD * TEXELS_X; ++i) {
    uvec4 decoded = Decode(blocks[i / TEXELS_X], uvec2(i % TEXELS_X, y));
    for (uint word = 0u; word < HOST_BYTES / 4u; ++word) destination.words[next++] = decoded[word];
    if (HOST_BYTES >= 4u) continue;
    uint byteInWord = (i * HOST_BYTES) % 4u;
    gathered = (byteInWord == 0u ? 0u : gathered) | (decoded.x << (8u * byteInWord));
    if (byteInWord + HOST_BYTES == 4u) destination.words[next++] = gathered;
  }
}

void main() {
  uvec3 first = gl_GlobalInvocationID * uvec3(BLOCKS_PER_THREAD, 1u, 1u);
  if (first.x >= load.sizeX || first.y >= load.sizeY) return;

  // The run's padding repeats the last block, so that nothing is read beyond the texture.
  uvec4 blocks[BLOCKS_PER_THREAD];
  for (uint i = 0u; i < BLOCKS_PER_THREAD; ++i) {
    blocks[i] = ReadBlock(min(first.x + i, load.sizeX - 1u), first.z * load.guestZStride + first.y);
  }

  uint hostRows = TEXELS_Y > 1u ? load.height : load.sizeY;
  for (uint y = 0u; y < TEXELS_Y; ++y) {
    uint row = first.y * TEXELS_Y + y;
    if (row >= hostRows) break;
    uint offset = load.hostOffset + (first.z * hostRows + row) * load.hostPitch + first.x * TEXELS_X * HOST_BYTES;
    WriteRun(blocks, y, offset / 4u);
  }
}
