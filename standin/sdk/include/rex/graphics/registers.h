// The guest GPU's registers: their numbers, their bit fields and the file that holds them.
//
//   if (registers.Get<reg::RB_COLORCONTROL>().alphaToMask) ...
//   registers.Set<reg::RB_MODECONTROL>(reg::ModeControl{.edramMode = xenos::EdramMode::ColorDepth});
//   const auto surface = reg::FromWord<reg::SurfaceInfo>(word);
#pragma once

#include <rex/graphics/register_list.h>
#include <rex/graphics/xenos.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace rex::graphics::reg {

// Unscoped, so that a register's name converts to a number by itself and can index
// RegisterFile::values or enter the arithmetic below.
enum Register : uint32_t {
#define REX_GPU_REGISTER_ENUMERATOR(number, name) name = (number),
  // Expands the macro above for each register in the list, which turns every (number, name) pair
  // into an enumerator.
  REX_GPU_CONTEXT_REGISTERS(REX_GPU_REGISTER_ENUMERATOR)
#undef REX_GPU_REGISTER_ENUMERATOR

      SHADER_CONSTANT_000_X = 0x4000,  ///< The vertex shader's float constants, four words each.
  // 0x400 words after the vertex shader's first constant: 256 constants of four words.
  SHADER_CONSTANT_256_X = 0x4400,      ///< The pixel shader's.
  SHADER_CONSTANT_511_W = 0x47FF,
  SHADER_CONSTANT_FETCH_00_0 = 0x4800,
  SHADER_CONSTANT_FETCH_31_4 = 0x48BE,  ///< With the next word, the last vertex fetch constant.
  SHADER_CONSTANT_FETCH_31_5 = 0x48BF,
  // Eight words of 32 flags each, 256 in all; the loop constants follow directly, one word each.
  SHADER_CONSTANT_BOOL_000_031 = 0x4900,
  SHADER_CONSTANT_BOOL_224_255 = 0x4907,
  SHADER_CONSTANT_LOOP_00 = 0x4908,
  SHADER_CONSTANT_LOOP_31 = 0x4927,
  SHADER_CONSTANT_FLUSH_FETCH_0 = 0x5000,
  SHADER_CONSTANT_FLUSH_FETCH_2 = 0x5002,
};

// The highest number plus one, 0x5003. It sizes RegisterFile::values, so a register added with a
// higher number has to raise it.
inline constexpr uint32_t kRegisterCount = SHADER_CONSTANT_FLUSH_FETCH_2 + 1;
inline constexpr uint32_t kFirstContextRegister = RB_SURFACE_INFO;
inline constexpr uint32_t kFloatConstantWordsPerStage = SHADER_CONSTANT_256_X - SHADER_CONSTANT_000_X;
// 0x48BF - 0x4800 + 1 = 192 words, which is 32 texture fetch constants of six words or 96 vertex
// fetch constants of two.
inline constexpr uint32_t kFetchConstantWords = SHADER_CONSTANT_FETCH_31_5 - SHADER_CONSTANT_FETCH_00_0 + 1;
// Eight words of bools and 32 of loops, 40 together; one copy can take both because they are
// adjacent.
inline constexpr uint32_t kBoolLoopConstantWords = SHADER_CONSTANT_LOOP_31 - SHADER_CONSTANT_BOOL_000_031 + 1;

/// By colour target; these registers are not consecutive.
inline constexpr std::array kColorInfoRegisters{RB_COLOR_INFO, RB_COLOR1_INFO, RB_COLOR2_INFO, RB_COLOR3_INFO};
inline constexpr std::array kBlendControlRegisters{RB_BLENDCONTROL0, RB_BLENDCONTROL1, RB_BLENDCONTROL2,
                                                   RB_BLENDCONTROL3};

// Bit fields, lowest first. Unused bits have names so that a word survives the round trip through its fields.

struct SurfaceInfo {
  uint32_t pitch : 14 = 0;  ///< In pixels.
  uint32_t unused14 : 2 = 0;
  xenos::MsaaSamples msaa : 2 = {};
  uint32_t unused18 : 14 = 0;
};

struct ColorInfo {
  uint32_t edramBase : 12 = 0;  ///< In EDRAM tiles.
  uint32_t unused12 : 4 = 0;
  xenos::ColorTargetFormat format : 4 = {};
  // Signed, so the six bits run from -32 to 31: 0b111111 reads as -1.
  int32_t exponentBias : 6 = 0;
  uint32_t unused26 : 6 = 0;
};

struct DepthInfo {
  uint32_t edramBase : 12 = 0;  ///< In EDRAM tiles.
  uint32_t unused12 : 4 = 0;
  xenos::DepthTargetFormat format : 1 = {};
  uint32_t unused17 : 15 = 0;
};

// The coordinates are signed, -16384 to 16383, so a corner may lie left of or above the origin.
// Each field is sign-extended when read: 0x7FFF gives -1.
struct ScreenScissorCorner {
  int32_t x : 15 = 0;
  uint32_t unused15 : 1 = 0;
  int32_t y : 15 = 0;
  uint32_t unused31 : 1 = 0;
};

struct WindowOffset {
  int32_t x : 15 = 0;
  uint32_t unused15 : 1 = 0;
  int32_t y : 15 = 0;
  uint32_t unused31 : 1 = 0;
};

// Unlike the screen scissor's, these coordinates are unsigned, 0 to 16383.
struct WindowScissorCorner {
  uint32_t x : 14 = 0;
  uint32_t unused14 : 2 = 0;
  uint32_t y : 14 = 0;
  uint32_t unused30 : 1 = 0;
  uint32_t windowOffsetDisable : 1 = 0;  ///< Read from the top-left corner only.
};

// The index has 24 bits: a register word of 0xFFFFFFFF gives 0xFFFFFF here, with the rest in
// unused24. Compare it with an index only after bringing both to the same width.
struct ResetIndex {
  uint32_t index : 24 = 0;
  uint32_t unused24 : 8 = 0;
};

struct StencilRefMask {
  uint32_t reference : 8 = 0;
  uint32_t readMask : 8 = 0;
  uint32_t writeMask : 8 = 0;
  uint32_t unused24 : 8 = 0;
};

struct ProgramControl {
  // Six bits reach 63, the last of the 64 registers in ucode::kRegisterCount.
  uint32_t vsHighestRegister : 6 = 0;
  uint32_t unused6 : 2 = 0;
  uint32_t psHighestRegister : 6 = 0;
  uint32_t unused14 : 4 = 0;
  uint32_t paramGen : 1 = 0;  ///< The pixel position replaces an interpolator.
  uint32_t unused19 : 13 = 0;
};

struct ContextMisc {
  uint32_t unused0 : 2 = 0;
  xenos::SampleControl sampleControl : 2 = {};
  uint32_t unused4 : 4 = 0;
  // Counts only while ProgramControl::paramGen is set. Eight bits can hold 255 but
  // InterpolatorControl has bits for 16 interpolators, so check the range before using this as a
  // shift.
  uint32_t paramGenInterpolator : 8 = 0;
  uint32_t unused16 : 16 = 0;
};

/// One bit for each interpolator.
struct InterpolatorControl {
  // Interpolator n is bit n, so (flatShaded >> 3) & 1 tells of interpolator 3.
  uint32_t flatShaded : 16 = 0;
  uint32_t sampledAtCenter : 16 = 0;
};

struct DmaSize {
  uint32_t indexCount : 24 = 0;  ///< The indices that the buffer holds.
  uint32_t unused24 : 6 = 0;
  xenos::Endian endian : 2 = {};
};

struct DrawInitiator {
  xenos::PrimitiveType primitiveType : 6 = {};
  xenos::IndexSource indexSource : 2 = {};
  uint32_t unused8 : 3 = 0;
  xenos::IndexFormat indexFormat : 1 = {};
  uint32_t unused12 : 4 = 0;
  // The draw's own count, at most 65535. It is not interchangeable with DmaSize::indexCount, which
  // describes the buffer.
  uint32_t indexCount : 16 = 0;
};

struct DepthControl {
  uint32_t stencilEnable : 1 = 0;
  uint32_t depthEnable : 1 = 0;
  uint32_t depthWrite : 1 = 0;
  uint32_t unused3 : 1 = 0;
  xenos::CompareFunction depthFunction : 3 = {};
  // Selects whether back faces use the four back stencil fields below or share the front's.
  uint32_t backFaceEnable : 1 = 0;
  xenos::CompareFunction stencilFunction : 3 = {};
  xenos::StencilOp stencilFail : 3 = {};
  xenos::StencilOp stencilPass : 3 = {};
  xenos::StencilOp stencilDepthFail : 3 = {};
  xenos::CompareFunction backStencilFunction : 3 = {};
  xenos::StencilOp backStencilFail : 3 = {};
  xenos::StencilOp backStencilPass : 3 = {};
  xenos::StencilOp backStencilDepthFail : 3 = {};
};

// The alpha half repeats the layout of the colour half 16 bits higher, so a word shifted right by
// 16 shows the alpha equation in the colour fields.
struct BlendControl {
  xenos::BlendFactor colorSource : 5 = {};
  xenos::BlendOp colorOp : 3 = {};
  xenos::BlendFactor colorDestination : 5 = {};
  uint32_t unused13 : 3 = 0;
  xenos::BlendFactor alphaSource : 5 = {};
  xenos::BlendOp alphaOp : 3 = {};
  xenos::BlendFactor alphaDestination : 5 = {};
  uint32_t unused29 : 3 = 0;
};

struct ColorControl {
  xenos::CompareFunction alphaFunction : 3 = {};
  uint32_t alphaTest : 1 = 0;
  uint32_t alphaToMask : 1 = 0;
  uint32_t unused5 : 19 = 0;
  uint32_t alphaToMaskOffsets : 8 = 0;  ///< Two bits for each pixel of a 2x2 quad.
};

struct ClipControl {
  uint32_t userPlanes : 6 = 0;
  uint32_t unused6 : 8 = 0;
  uint32_t userPlaneMode : 2 = 0;
  uint32_t clipDisable : 1 = 0;
  uint32_t unused17 : 2 = 0;
  uint32_t depthZeroToOne : 1 = 0;  ///< Clip-space z runs from 0 to w, not from -w.
  uint32_t unused20 : 12 = 0;
};

struct RasterControl {
  // Independent of cullBack: both may be set, and then no face is left to draw.
  uint32_t cullFront : 1 = 0;
  uint32_t cullBack : 1 = 0;
  uint32_t frontIsClockwise : 1 = 0;
  xenos::PolygonMode polygonMode : 2 = {};
  xenos::PolygonType frontType : 3 = {};
  xenos::PolygonType backType : 3 = {};
  uint32_t offsetFront : 1 = 0;
  uint32_t offsetBack : 1 = 0;
  uint32_t offsetPointsAndLines : 1 = 0;
  uint32_t unused14 : 2 = 0;
  // Separate from WindowScissorCorner::windowOffsetDisable, which concerns the scissor.
  uint32_t windowOffsetEnable : 1 = 0;
  uint32_t unused17 : 4 = 0;
  uint32_t primitiveReset : 1 = 0;
  uint32_t unused22 : 10 = 0;
};

/// Which viewport registers apply, and how far the vertex shader has projected its position already.
struct ViewportControl {
  // Each of these six bits governs the PA_CL_VPORT register of the like name; check it before
  // using that register's float.
  uint32_t xScale : 1 = 0;
  uint32_t xOffset : 1 = 0;
  uint32_t yScale : 1 = 0;
  uint32_t yOffset : 1 = 0;
  uint32_t zScale : 1 = 0;
  uint32_t zOffset : 1 = 0;
  uint32_t unused6 : 2 = 0;
  uint32_t xyDividedByW : 1 = 0;
  uint32_t zDividedByW : 1 = 0;
  uint32_t wNotReciprocal : 1 = 0;
  uint32_t unused11 : 21 = 0;
};

struct ModeControl {
  xenos::EdramMode edramMode : 3 = {};
  uint32_t unused3 : 29 = 0;
};

/// Diameters in eighths of a pixel.
struct PointSize {
  // The height is the lower half: 0x00080010 means 16 eighths high and 8 eighths wide, so 2 pixels
  // by 1.
  uint32_t height : 16 = 0;
  uint32_t width : 16 = 0;
};

/// Diameters in eighths of a pixel.
struct PointLimits {
  uint32_t smallest : 16 = 0;
  uint32_t largest : 16 = 0;
};

struct OutputPathControl {
  xenos::OutputPath path : 2 = {};
  uint32_t unused2 : 30 = 0;
};

struct VertexControl {
  uint32_t halfPixelCenters : 1 = 0;  ///< Pixel centres lie at .5, not at whole coordinates.
  uint32_t unused1 : 31 = 0;
};

/// The float constants that a stage sees.
struct ConstantWindow {
  // Counts constants, not words: base 256 is register 0x4000 + 256 * 4 = 0x4400, where the pixel
  // shader's constants begin.
  uint32_t base : 9 = 0;
  uint32_t unused9 : 3 = 0;
  uint32_t size : 9 = 0;
  uint32_t unused21 : 11 = 0;
};

struct CopyDestInfo {
  xenos::Endian endian : 2 = {};
  uint32_t unused2 : 5 = 0;
  xenos::TextureFormat format : 6 = {};
  uint32_t unused13 : 3 = 0;
  int32_t exponentBias : 6 = 0;
  uint32_t unused22 : 2 = 0;
  uint32_t swapRedBlue : 1 = 0;
  uint32_t unused25 : 7 = 0;
};

// The stencil value takes the low byte: 0xFFFFFF00 is a depth of 0xFFFFFF with stencil 0.
struct DepthClear {
  uint32_t stencil : 8 = 0;
  uint32_t depth : 24 = 0;
};

// Reinterprets the bits without converting them. The cast compiles only for trivially copyable
// types of exactly 32 bits, so a field too many in a structure is caught here. For example,
// 0x00010500 as SurfaceInfo has a pitch of 0x500 = 1280 and an msaa value of 1.
template <typename Fields>
[[nodiscard]] Fields FromWord(uint32_t word) {
  return std::bit_cast<Fields>(word);
}

// The inverse of FromWord. Fields that an initializer leaves out are written as zero, the unused
// ones included.
template <typename Fields>
[[nodiscard]] uint32_t ToWord(Fields fields) {
  return std::bit_cast<uint32_t>(fields);
}

/// What a register holds: its bit fields, a float, or else a plain word.
template <Register>
struct Contents {
  using Type = uint32_t;
};

// Specialises Contents, which ties a register's number to its type at compile time. A register
// without an entry stays a uint32_t.
#define REX_GPU_REGISTER_HOLDS(name, type) \
  template <>                              \
  struct Contents<name> {                  \
    using Type = type;                     \
  }
// These entries have to come before any Get or Set of the same register, since a template can't be
// specialised after it has been instantiated.
REX_GPU_REGISTER_HOLDS(RB_SURFACE_INFO, SurfaceInfo);
REX_GPU_REGISTER_HOLDS(RB_COLOR_INFO, ColorInfo);
REX_GPU_REGISTER_HOLDS(RB_COLOR1_INFO, ColorInfo);
REX_GPU_REGISTER_HOLDS(RB_COLOR2_INFO, ColorInfo);
REX_GPU_REGISTER_HOLDS(RB_COLOR3_INFO, ColorInfo);
REX_GPU_REGISTER_HOLDS(RB_DEPTH_INFO, DepthInfo);
REX_GPU_REGISTER_HOLDS(PA_SC_SCREEN_SCISSOR_TL, ScreenScissorCorner);
REX_GPU_REGISTER_HOLDS(PA_SC_SCREEN_SCISSOR_BR, ScreenScissorCorner);
REX_GPU_REGISTER_HOLDS(PA_SC_WINDOW_OFFSET, WindowOffset);
REX_GPU_REGISTER_HOLDS(PA_SC_WINDOW_SCISSOR_TL, WindowScissorCorner);
REX_GPU_REGISTER_HOLDS(PA_SC_WINDOW_SCISSOR_BR, WindowScissorCorner);
REX_GPU_REGISTER_HOLDS(VGT_MULTI_PRIM_IB_RESET_INDX, ResetIndex);
REX_GPU_REGISTER_HOLDS(RB_STENCILREFMASK, StencilRefMask);
REX_GPU_REGISTER_HOLDS(RB_STENCILREFMASK_BF, StencilRefMask);
REX_GPU_REGISTER_HOLDS(SQ_PROGRAM_CNTL, ProgramControl);
REX_GPU_REGISTER_HOLDS(SQ_CONTEXT_MISC, ContextMisc);
REX_GPU_REGISTER_HOLDS(SQ_INTERPOLATOR_CNTL, InterpolatorControl);
REX_GPU_REGISTER_HOLDS(VGT_DMA_SIZE, DmaSize);
REX_GPU_REGISTER_HOLDS(VGT_DRAW_INITIATOR, DrawInitiator);
REX_GPU_REGISTER_HOLDS(RB_DEPTHCONTROL, DepthControl);
REX_GPU_REGISTER_HOLDS(RB_BLENDCONTROL0, BlendControl);
REX_GPU_REGISTER_HOLDS(RB_BLENDCONTROL1, BlendControl);
REX_GPU_REGISTER_HOLDS(RB_BLENDCONTROL2, BlendControl);
REX_GPU_REGISTER_HOLDS(RB_BLENDCONTROL3, BlendControl);
REX_GPU_REGISTER_HOLDS(RB_COLORCONTROL, ColorControl);
REX_GPU_REGISTER_HOLDS(PA_CL_CLIP_CNTL, ClipControl);
REX_GPU_REGISTER_HOLDS(PA_SU_SC_MODE_CNTL, RasterControl);
REX_GPU_REGISTER_HOLDS(PA_CL_VTE_CNTL, ViewportControl);
REX_GPU_REGISTER_HOLDS(RB_MODECONTROL, ModeControl);
REX_GPU_REGISTER_HOLDS(PA_SU_POINT_SIZE, PointSize);
REX_GPU_REGISTER_HOLDS(PA_SU_POINT_MINMAX, PointLimits);
REX_GPU_REGISTER_HOLDS(VGT_OUTPUT_PATH_CNTL, OutputPathControl);
REX_GPU_REGISTER_HOLDS(PA_SU_VTX_CNTL, VertexControl);
REX_GPU_REGISTER_HOLDS(SQ_VS_CONST, ConstantWindow);
REX_GPU_REGISTER_HOLDS(SQ_PS_CONST, ConstantWindow);
REX_GPU_REGISTER_HOLDS(RB_COPY_DEST_INFO, CopyDestInfo);
REX_GPU_REGISTER_HOLDS(RB_DEPTH_CLEAR, DepthClear);
// Float registers keep the IEEE bit pattern in their word: 0x3F800000 reads as 1.0f.
REX_GPU_REGISTER_HOLDS(RB_BLEND_RED, float);
REX_GPU_REGISTER_HOLDS(RB_BLEND_GREEN, float);
REX_GPU_REGISTER_HOLDS(RB_BLEND_BLUE, float);
REX_GPU_REGISTER_HOLDS(RB_BLEND_ALPHA, float);
REX_GPU_REGISTER_HOLDS(RB_ALPHA_REF, float);
REX_GPU_REGISTER_HOLDS(PA_CL_VPORT_XSCALE, float);
REX_GPU_REGISTER_HOLDS(PA_CL_VPORT_XOFFSET, float);
REX_GPU_REGISTER_HOLDS(PA_CL_VPORT_YSCALE, float);
REX_GPU_REGISTER_HOLDS(PA_CL_VPORT_YOFFSET, float);
REX_GPU_REGISTER_HOLDS(PA_CL_VPORT_ZSCALE, float);
REX_GPU_REGISTER_HOLDS(PA_CL_VPORT_ZOFFSET, float);
REX_GPU_REGISTER_HOLDS(VGT_HOS_MAX_TESS_LEVEL, float);
REX_GPU_REGISTER_HOLDS(VGT_HOS_MIN_TESS_LEVEL, float);
REX_GPU_REGISTER_HOLDS(PA_SU_POLY_OFFSET_FRONT_SCALE, float);
REX_GPU_REGISTER_HOLDS(PA_SU_POLY_OFFSET_FRONT_OFFSET, float);
REX_GPU_REGISTER_HOLDS(PA_SU_POLY_OFFSET_BACK_SCALE, float);
REX_GPU_REGISTER_HOLDS(PA_SU_POLY_OFFSET_BACK_OFFSET, float);
#undef REX_GPU_REGISTER_HOLDS

}  // namespace rex::graphics::reg

namespace rex::graphics {

/// Every register, in host byte order, indexed by number. 80 KB: pass it by reference.
struct RegisterFile {
  std::array<uint32_t, reg::kRegisterCount> values{};

  // Neither operator checks the number, so it has to be below kRegisterCount, also when it comes
  // from a command packet.
  [[nodiscard]] uint32_t operator[](size_t number) const { return values[number]; }
  [[nodiscard]] uint32_t& operator[](size_t number) { return values[number]; }

  // Returns a copy in the type that Contents names. Changing its fields leaves the register alone
  // until it goes back through Set.
  template <reg::Register kNumber>
  [[nodiscard]] auto Get() const {
    return reg::FromWord<typename reg::Contents<kNumber>::Type>(values[kNumber]);
  }

  // Replaces the whole word. To change one field and keep the others, start from the result of
  // Get, not from a fresh structure.
  template <reg::Register kNumber>
  void Set(typename reg::Contents<kNumber>::Type contents) {
    values[kNumber] = reg::ToWord(contents);
  }

  // For a target known only at run time, where Get needs a constant. The table is necessary
  // because the registers are not consecutive; the target must be 0 to 3, which is not checked.
  [[nodiscard]] reg::ColorInfo ColorInfo(uint32_t target) const {
    return reg::FromWord<reg::ColorInfo>(values[reg::kColorInfoRegisters[target]]);
  }

  [[nodiscard]] reg::BlendControl BlendControl(uint32_t target) const {
    return reg::FromWord<reg::BlendControl>(values[reg::kBlendControlRegisters[target]]);
  }

  /// The four write-enable bits of a colour target, red lowest.
  [[nodiscard]] uint32_t ColorMask(uint32_t target) const { return (values[reg::RB_COLOR_MASK] >> (4 * target)) & 0xF; }

  // Slots run from 0 to 31; the last starts at 0x4800 + 31 * 6 = 0x48BA. The words are copied, so
  // the result doesn't follow later register writes.
  [[nodiscard]] xenos::TextureFetch TextureFetch(uint32_t slot) const {
    const uint32_t* words = &values[reg::SHADER_CONSTANT_FETCH_00_0 + slot * xenos::kTextureFetchWords];
    return xenos::TextureFetch::FromWords({words[0], words[1], words[2], words[3], words[4], words[5]});
  }

  /// Vertex fetch constants share the texture fetch constants' registers, three to a slot.
  [[nodiscard]] xenos::VertexFetch VertexFetch(uint32_t index) const {
    // Indices run from 0 to 95, as VertexFetchInstruction::FetchConstant computes them: constant
    // 31 with select 2 gives 95, at 0x4800 + 190 = 0x48BE. Texture slot 5 overlaps vertex
    // constants 15 to 17, so writing one kind overwrites the other.
    const uint32_t* words = &values[reg::SHADER_CONSTANT_FETCH_00_0 + index * xenos::kVertexFetchWords];
    return xenos::VertexFetch::FromWords({words[0], words[1]});
  }
};

}  // namespace rex::graphics
