// The guest GPU's enumerations and fetch constants. Values are those the guest writes into registers.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace rex::graphics::xenos {

inline constexpr uint32_t kPhysicalMemorySize = 0x20000000;

inline constexpr uint32_t kColorTargetCount = 4;
inline constexpr uint32_t kInterpolatorCount = 16;
inline constexpr uint32_t kFloatConstantsPerStage = 256;
inline constexpr uint32_t kTextureFetchCount = 32;
inline constexpr uint32_t kTextureFetchWords = 6;
inline constexpr uint32_t kVertexFetchCount = 96;
inline constexpr uint32_t kVertexFetchWords = 2;
/// Only these bits of a vertex index count.
inline constexpr uint32_t kVertexIndexMask = 0xFFFFFF;

enum class ShaderType : uint32_t { Vertex = 0, Pixel = 1 };

// Byte order

/// How the bytes of each 32-bit word are exchanged when the GPU reads memory.
enum class Endian : uint32_t { None = 0, Swap8In16 = 1, Swap8In32 = 2, Swap16In32 = 3 };

/// Applies the exchange; applying it twice gives the word back.
[[nodiscard]] constexpr uint32_t GpuSwap(uint32_t word, Endian endian) {
  if (endian == Endian::Swap8In16 || endian == Endian::Swap8In32) {
    word = ((word & 0x00FF00FF) << 8) | ((word >> 8) & 0x00FF00FF);
  }
  return endian == Endian::Swap8In32 || endian == Endian::Swap16In32 ? std::rotl(word, 16) : word;
}

// Primitives

enum class PrimitiveType : uint32_t {
  None = 0,
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleFan = 5,
  TriangleStrip = 6,
  TriangleWithFlags = 7,
  RectangleList = 8,
  LineLoop = 12,
  QuadList = 13,
  QuadStrip = 14,
  Polygon = 15,
  // The patch types mean patches only while the output path is tessellation.
  LinePatch = 16,
  TrianglePatch = 17,
  QuadPatch = 18,
  LineStrip2D = 21,
};

enum class IndexSource : uint32_t { Memory = 0, Immediate = 1, Automatic = 2 };
enum class IndexFormat : uint32_t { Int16 = 0, Int32 = 1 };
enum class OutputPath : uint32_t { VertexReuse = 0, Tessellation = 1 };
enum class PolygonMode : uint32_t { Disabled = 0, Dual = 1 };
enum class PolygonType : uint32_t { Points = 0, Lines = 1, Triangles = 2 };

[[nodiscard]] constexpr uint32_t IndexBytes(IndexFormat format) { return format == IndexFormat::Int16 ? 2 : 4; }

// Render targets and output merging

enum class EdramMode : uint32_t { NoOperation = 0, ColorDepth = 4, DepthOnly = 5, Copy = 6 };
enum class MsaaSamples : uint32_t { One = 0, Two = 1, Four = 2 };
enum class SampleControl : uint32_t { CentroidsOnly = 0, CentersOnly = 1, CentroidsAndCenters = 2 };

enum class ColorTargetFormat : uint32_t {
  k_8_8_8_8 = 0,
  k_8_8_8_8_GAMMA = 1,
  k_2_10_10_10 = 2,
  k_2_10_10_10_FLOAT = 3,
  k_16_16 = 4,
  k_16_16_16_16 = 5,
  k_16_16_FLOAT = 6,
  k_16_16_16_16_FLOAT = 7,
  k_2_10_10_10_AS_10_10_10_10 = 10,
  k_2_10_10_10_FLOAT_AS_16_16_16_16 = 12,
  k_32_FLOAT = 14,
  k_32_32_FLOAT = 15,
};

enum class DepthTargetFormat : uint32_t { D24S8 = 0, D24FS8 = 1 };

enum class CompareFunction : uint32_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

enum class StencilOp : uint32_t {
  Keep,
  Zero,
  Replace,
  IncrementClamp,
  DecrementClamp,
  Invert,
  IncrementWrap,
  DecrementWrap,
};

enum class BlendFactor : uint32_t {
  Zero = 0,
  One = 1,
  SourceColor = 4,
  OneMinusSourceColor = 5,
  SourceAlpha = 6,
  OneMinusSourceAlpha = 7,
  DestinationColor = 8,
  OneMinusDestinationColor = 9,
  DestinationAlpha = 10,
  OneMinusDestinationAlpha = 11,
  ConstantColor = 12,
  OneMinusConstantColor = 13,
  ConstantAlpha = 14,
  OneMinusConstantAlpha = 15,
  SourceAlphaSaturate = 16,
};

enum class BlendOp : uint32_t { Add = 0, Subtract = 1, Min = 2, Max = 3, ReverseSubtract = 4 };

// Textures

inline constexpr uint32_t kTextureFormatCount = 64;

/// Components are named from the highest bits of a texel down; red is lowest. Numbers left out are formats that no host
/// texture serves.
enum class TextureFormat : uint32_t {
  k_8 = 2,
  k_1_5_5_5 = 3,
  k_5_6_5 = 4,
  k_6_5_5 = 5,
  k_8_8_8_8 = 6,
  k_2_10_10_10 = 7,
  k_8_A = 8,
  k_8_8 = 10,
  k_Cr_Y1_Cb_Y0_REP = 11,
  k_Y1_Cr_Y0_Cb_REP = 12,
  k_4_4_4_4 = 15,
  k_10_11_11 = 16,
  k_11_11_10 = 17,
  k_DXT1 = 18,
  k_DXT2_3 = 19,
  k_DXT4_5 = 20,
  k_24_8 = 22,
  k_24_8_FLOAT = 23,
  k_16 = 24,
  k_16_16 = 25,
  k_16_16_16_16 = 26,
  k_16_EXPAND = 27,
  k_16_16_EXPAND = 28,
  k_16_16_16_16_EXPAND = 29,
  k_16_FLOAT = 30,
  k_16_16_FLOAT = 31,
  k_16_16_16_16_FLOAT = 32,
  k_32_FLOAT = 36,
  k_32_32_FLOAT = 37,
  k_32_32_32_32_FLOAT = 38,
  k_DXN = 49,
  k_8_8_8_8_AS_16_16_16_16 = 50,
  k_DXT1_AS_16_16_16_16 = 51,
  k_DXT2_3_AS_16_16_16_16 = 52,
  k_DXT4_5_AS_16_16_16_16 = 53,
  k_2_10_10_10_AS_16_16_16_16 = 54,
  k_10_11_11_AS_16_16_16_16 = 55,
  k_11_11_10_AS_16_16_16_16 = 56,
  k_32_32_32_FLOAT = 57,
  k_DXT3A = 58,
  k_DXT5A = 59,
  k_CTX1 = 60,
};

enum class Dimension : uint32_t { k1D = 0, k2D = 1, k3D = 2, Cube = 3 };
inline constexpr uint32_t kCubeFaces = 6;

/// How a shader reads one component of a texel.
enum class TextureSign : uint32_t { Unsigned = 0, Signed = 1, Biased = 2, Gamma = 3 };

enum class ClampMode : uint32_t {
  Repeat,
  MirroredRepeat,
  ClampToEdge,
  MirrorClampToEdge,
  ClampToHalfway,
  MirrorClampToHalfway,
  ClampToBorder,
  MirrorClampToBorder,
};

/// `BaseLevelOnly` is a mip filter; `FromFetchConstant` occurs in fetch instructions only.
enum class TextureFilter : uint32_t { Point = 0, Linear = 1, BaseLevelOnly = 2, FromFetchConstant = 3 };
enum class Anisotropy : uint32_t { Off = 0, Max1, Max2, Max4, Max8, Max16, FromFetchConstant = 7 };
enum class BorderColor : uint32_t { Black = 0, White = 1 };

/// A swizzle is four of these, three bits each, red's source lowest.
enum class SwizzleSource : uint32_t { R = 0, G = 1, B = 2, A = 3, Zero = 4, One = 5 };

/// A swizzle from its letters, such as "BGRA" or "RRR1".
[[nodiscard]] consteval uint32_t MakeSwizzle(const char (&letters)[5]) {
  constexpr char kSources[] = "RGBA01";
  uint32_t swizzle = 0;
  for (uint32_t component = 0; component < 4; ++component) {
    uint32_t source = 0;
    while (kSources[source] != letters[component]) ++source;
    swizzle |= source << (3 * component);
  }
  return swizzle;
}

[[nodiscard]] constexpr SwizzleSource SwizzleComponent(uint32_t swizzle, uint32_t component) {
  return static_cast<SwizzleSource>((swizzle >> (3 * component)) & 7);
}

inline constexpr uint32_t kSwizzleIdentity = MakeSwizzle("RGBA");
inline constexpr uint32_t kSwizzleZero = MakeSwizzle("0000");

// Fetch constants

enum class FetchType : uint32_t { Unused = 0, Texture = 2, Vertex = 3 };

inline constexpr uint32_t kTexturePageShift = 12;
/// The unit of a fetch constant's pitch, in texels.
inline constexpr uint32_t kTexturePitchUnit = 32;

using TextureFetchWords = std::array<uint32_t, kTextureFetchWords>;

/// The six words that describe a texture and how it is sampled, in host byte order.
struct TextureFetch {
  FetchType type : 2 = {};
  uint32_t signs : 8 = 0;  ///< A TextureSign for each stored component, two bits each.
  ClampMode clampX : 3 = {};
  ClampMode clampY : 3 = {};
  ClampMode clampZ : 3 = {};
  uint32_t unused0 : 3 = 0;
  uint32_t pitch : 9 = 0;  ///< Of the base level, in kTexturePitchUnit.
  uint32_t tiled : 1 = 0;

  TextureFormat format : 6 = {};
  Endian endian : 2 = {};
  uint32_t unused1 : 4 = 0;
  uint32_t basePage : 20 = 0;

  uint32_t size = 0;  ///< Packed by dimension: use Width, Height, Depth and SetSize.

  uint32_t unused3a : 1 = 0;
  uint32_t swizzle : 12 = 0;
  uint32_t unused3b : 6 = 0;
  TextureFilter magFilter : 2 = {};
  TextureFilter minFilter : 2 = {};
  TextureFilter mipFilter : 2 = {};
  Anisotropy anisotropy : 3 = {};
  uint32_t unused3c : 4 = 0;

  uint32_t mipMinLevel : 4 = 0;
  uint32_t mipMaxLevel : 4 = 0;
  uint32_t unused4 : 24 = 0;

  BorderColor borderColor : 2 = {};
  uint32_t unused5 : 7 = 0;
  Dimension dimension : 2 = {};
  uint32_t packedMips : 1 = 0;
  uint32_t mipPage : 20 = 0;  ///< Where the levels from 1 on lie; 0 when there are none.

  [[nodiscard]] static TextureFetch FromWords(const TextureFetchWords& words) {
    return std::bit_cast<TextureFetch>(words);
  }
  [[nodiscard]] TextureFetchWords Words() const { return std::bit_cast<TextureFetchWords>(*this); }

  [[nodiscard]] constexpr uint32_t BaseAddress() const { return uint32_t{basePage} << kTexturePageShift; }
  [[nodiscard]] constexpr uint32_t MipAddress() const { return uint32_t{mipPage} << kTexturePageShift; }

  [[nodiscard]] constexpr uint32_t Width() const { return (size & SideMask()) + 1; }
  [[nodiscard]] constexpr uint32_t Height() const { return ((size >> SideBits()) & SideMask()) + 1; }
  /// The depth of a three-dimensional texture, else the number of array slices.
  [[nodiscard]] constexpr uint32_t Depth() const { return (size >> (2 * SideBits())) + 1; }
  /// Set `dimension` first.
  constexpr void SetSize(uint32_t width, uint32_t height, uint32_t depth = 1) {
    size = (width - 1) | ((height - 1) << SideBits()) | ((depth - 1) << (2 * SideBits()));
  }

  [[nodiscard]] constexpr uint32_t SideBits() const { return dimension == Dimension::k3D ? 11 : 13; }
  [[nodiscard]] constexpr uint32_t SideMask() const { return (1u << SideBits()) - 1; }

  bool operator==(const TextureFetch& other) const { return Words() == other.Words(); }
};
static_assert(sizeof(TextureFetch) == kTextureFetchWords * sizeof(uint32_t));

using VertexFetchWords = std::array<uint32_t, kVertexFetchWords>;

/// The two words that describe a vertex buffer, in host byte order.
struct VertexFetch {
  FetchType type : 2 = {};
  uint32_t addressWords : 30 = 0;

  Endian endian : 2 = {};
  uint32_t sizeWords : 24 = 0;
  uint32_t unused : 6 = 0;

  [[nodiscard]] static VertexFetch FromWords(const VertexFetchWords& words) {
    return std::bit_cast<VertexFetch>(words);
  }
  [[nodiscard]] VertexFetchWords Words() const { return std::bit_cast<VertexFetchWords>(*this); }

  [[nodiscard]] constexpr uint32_t Address() const { return uint32_t{addressWords} << 2; }
  [[nodiscard]] constexpr uint32_t SizeBytes() const { return uint32_t{sizeWords} << 2; }
};
static_assert(sizeof(VertexFetch) == kVertexFetchWords * sizeof(uint32_t));

}  // namespace rex::graphics::xenos
