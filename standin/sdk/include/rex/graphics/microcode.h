// The guest GPU's shader microcode: instruction layouts and the table of the operations that are understood here.
//
// A program is a run of three-word slots. It begins with control flow, two instructions to a slot, whose exec forms
// name runs of the ALU and fetch instructions that fill the remaining slots.
#pragma once

#include <rex/graphics/xenos.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace rex::graphics::ucode {

inline constexpr uint32_t kSlotWords = 3;
inline constexpr uint32_t kRegisterCount = 64;
inline constexpr uint32_t kBoolConstantCount = 256;

/// One slot in host byte order.
using Slot = std::array<uint32_t, kSlotWords>;

// Control flow

enum class ControlOp : uint32_t { Nop = 0, Exec = 1, ExecEnd = 2, ConditionalExec = 3, ConditionalExecEnd = 4 };

inline constexpr uint32_t kMaxExecCount = 6;

/// 48 bits; the last 16 of the structure are not part of it.
struct ControlFlow {
  uint32_t address : 12 = 0;  ///< The first slot executed.
  uint32_t count : 3 = 0;
  uint32_t unused15 : 1 = 0;
  uint32_t sequence : 12 = 0;  ///< Two bits an instruction; the lower is set for a fetch.
  uint32_t unused28 : 4 = 0;

  uint32_t unused32 : 2 = 0;
  uint32_t boolConstant : 8 = 0;
  uint32_t condition : 1 = 0;  ///< The value that the bool constant must have.
  uint32_t unused43 : 1 = 0;
  ControlOp op : 4 = {};
  uint32_t beyond : 16 = 0;

  [[nodiscard]] constexpr bool IsFetch(uint32_t instruction) const { return (sequence >> (2 * instruction)) & 1; }
};

using ControlFlowPair = std::array<ControlFlow, 2>;

[[nodiscard]] ControlFlowPair UnpackControlFlow(const Slot& slot);
[[nodiscard]] Slot PackControlFlow(const ControlFlowPair& pair);

// ALU instructions: a vector operation on sources 1 to 3 beside a scalar operation on source 3.

/// Two bits for each component, x's source lowest.
inline constexpr uint32_t kSourceSwizzleIdentity = 0b11'10'01'00;

// A source that is a register keeps its modifiers above the register's number.
inline constexpr uint32_t kSourceRegisterMask = 0x3F;
inline constexpr uint32_t kSourceRegisterRelative = 0x40;
inline constexpr uint32_t kSourceRegisterAbsolute = 0x80;

/// The destinations of an instruction that exports.
namespace export_slot {
inline constexpr uint32_t kFirstInterpolator = 0;  ///< Vertex shaders.
inline constexpr uint32_t kFirstColor = 0;         ///< Pixel shaders.
inline constexpr uint32_t kFirstMemory = 32;
inline constexpr uint32_t kLastMemory = 37;
inline constexpr uint32_t kDepth = 61;  ///< In x.
inline constexpr uint32_t kPosition = 62;
inline constexpr uint32_t kPointSize = 63;  ///< A diameter in pixels, in x.
}  // namespace export_slot

struct AluInstruction {
  uint32_t vectorDestination : 6 = 0;
  uint32_t vectorDestinationRelative : 1 = 0;
  uint32_t absoluteConstants : 1 = 0;
  uint32_t scalarDestination : 6 = 0;
  uint32_t scalarDestinationRelative : 1 = 0;
  uint32_t exports : 1 = 0;
  uint32_t vectorWriteMask : 4 = 0;
  uint32_t scalarWriteMask : 4 = 0;
  uint32_t vectorClamp : 1 = 0;
  uint32_t scalarClamp : 1 = 0;
  uint32_t scalarOpcode : 6 = 0;

  uint32_t swizzle3 : 8 = kSourceSwizzleIdentity;
  uint32_t swizzle2 : 8 = kSourceSwizzleIdentity;
  uint32_t swizzle1 : 8 = kSourceSwizzleIdentity;
  uint32_t negate3 : 1 = 0;
  uint32_t negate2 : 1 = 0;
  uint32_t negate1 : 1 = 0;
  uint32_t predicateCondition : 1 = 0;
  uint32_t predicated : 1 = 0;
  uint32_t relativeToAddress : 1 = 0;      ///< Relative constants count from a0, not from a loop's counter.
  uint32_t laterConstantRelative : 1 = 0;  ///< For every constant source after the first.
  uint32_t firstConstantRelative : 1 = 0;

  uint32_t number3 : 8 = 0;
  uint32_t number2 : 8 = 0;
  uint32_t number1 : 8 = 0;
  uint32_t vectorOpcode : 5 = 0;
  uint32_t isRegister3 : 1 = 1;
  uint32_t isRegister2 : 1 = 1;
  uint32_t isRegister1 : 1 = 1;
};

inline constexpr uint32_t kAluSourceCount = 3;
inline constexpr uint32_t kScalarSource = 2;

/// One source of an ALU instruction, its scattered fields brought together.
struct Source {
  uint32_t number = 0;
  uint32_t swizzle = kSourceSwizzleIdentity;
  bool constant = false;
  bool relative = false;
  bool absolute = false;
  bool negated = false;

  bool operator==(const Source&) const = default;
};

using Sources = std::array<Source, kAluSourceCount>;

[[nodiscard]] Sources GetSources(const AluInstruction& instruction);
/// The constants of one instruction share their modifiers, so not every combination reads back as it was set.
void SetSources(AluInstruction& instruction, const Sources& sources);

enum class Effect { Result, Kill, SetAddress };

struct Operation {
  uint32_t opcode;
  std::string_view name;
  uint32_t sourceCount;
  /// What it computes, in GLSL over the sources a, b and c: vec4s for a vector operation, one float for a scalar one.
  std::string_view expression;
  Effect effect = Effect::Result;
};

/// Either half of an instruction is idle with this opcode.
inline constexpr uint32_t kNoOperation = 0;

inline constexpr auto kVectorOperations = std::to_array<Operation>({
    {1, "mov", 1, "a"},
    {2, "add", 2, "a + b"},
    {3, "mul", 2, "a * b"},
    {4, "mad", 3, "a * b + c"},
    {5, "dp3", 2, "vec4(dot(a.xyz, b.xyz))"},
    {6, "dp4", 2, "vec4(dot(a, b))"},
    {7, "min", 2, "min(a, b)"},
    {8, "max", 2, "max(a, b)"},
    {9, "frc", 1, "fract(a)"},
    {10, "floor", 1, "floor(a)"},
    {11, "sge", 2, "vec4(greaterThanEqual(a, b))"},
    {12, "cndge", 3, "mix(c, b, greaterThanEqual(a, vec4(0.0)))"},
    {13, "killgt", 2, "any(greaterThan(a, b))", Effect::Kill},
    {14, "killge", 2, "any(greaterThanEqual(a, b))", Effect::Kill},
});

inline constexpr auto kScalarOperations = std::to_array<Operation>({
    {1, "movs", 1, "a"},
    {2, "rcp", 1, "1.0 / a"},
    {3, "rsq", 1, "inversesqrt(a)"},
    {4, "sqrt", 1, "sqrt(a)"},
    {5, "exp", 1, "exp2(a)"},
    {6, "log", 1, "log2(a)"},
    {7, "sin", 1, "sin(a)"},
    {8, "cos", 1, "cos(a)"},
    {9, "mova", 1, "int(clamp(floor(a + 0.5), -256.0, 255.0))", Effect::SetAddress},
});

// Fetch instructions

enum class FetchOp : uint32_t { Vertex = 0, Texture = 1 };

/// A fetch's destination swizzle has three bits for each component: a xenos::SwizzleSource, or this.
inline constexpr uint32_t kKeepComponent = 7;
inline constexpr uint32_t kVertexFetchesPerConstant = 3;

struct VertexFetchInstruction {
  FetchOp op : 5 = FetchOp::Vertex;
  uint32_t source : 6 = 0;
  uint32_t sourceRelative : 1 = 0;
  uint32_t destination : 6 = 0;
  uint32_t destinationRelative : 1 = 0;
  uint32_t alwaysOne : 1 = 1;
  uint32_t constant : 5 = 0;
  uint32_t constantSelect : 2 = 0;
  uint32_t prefetchCount : 3 = 0;
  uint32_t sourceComponent : 2 = 0;

  uint32_t destinationSwizzle : 12 = xenos::kSwizzleIdentity;
  uint32_t isSigned : 1 = 0;
  uint32_t isInteger : 1 = 0;
  uint32_t signedWithoutZero : 1 = 0;  ///< Signed fractions are spread evenly over -1 to 1, so that none is 0.
  uint32_t indexRounded : 1 = 0;
  uint32_t format : 6 = 0;
  uint32_t unused54 : 2 = 0;
  int32_t exponentAdjust : 6 = 0;
  uint32_t mini : 1 = 0;  ///< Reads on in the vertex of the last full fetch.
  uint32_t predicated : 1 = 0;

  uint32_t stride : 8 = 0;  ///< In words, as is the offset.
  int32_t offset : 23 = 0;
  uint32_t predicateCondition : 1 = 0;

  [[nodiscard]] constexpr uint32_t FetchConstant() const {
    return constant * kVertexFetchesPerConstant + constantSelect;
  }
};

struct VertexFormat {
  uint32_t opcode;
  std::string_view name;
  bool isFloat;
  std::array<uint32_t, 4> widths;  ///< In bits, from x on and from the lowest bit of the first word; 0 where absent.
};

inline constexpr auto kVertexFormats = std::to_array<VertexFormat>({
    {6, "byte4", false, {8, 8, 8, 8}},
    {7, "dec4", false, {10, 10, 10, 2}},
    {25, "short2", false, {16, 16}},
    {26, "short4", false, {16, 16, 16, 16}},
    {31, "half2", true, {16, 16}},
    {32, "half4", true, {16, 16, 16, 16}},
    {36, "float1", true, {32}},
    {37, "float2", true, {32, 32}},
    {38, "float4", true, {32, 32, 32, 32}},
    {57, "float3", true, {32, 32, 32}},
});

inline constexpr float kLodBiasUnit = 1.0f / 16;
inline constexpr float kTexelOffsetUnit = 0.5f;

struct TextureFetchInstruction {
  FetchOp op : 5 = FetchOp::Texture;
  uint32_t source : 6 = 0;
  uint32_t sourceRelative : 1 = 0;
  uint32_t destination : 6 = 0;
  uint32_t destinationRelative : 1 = 0;
  uint32_t unused19 : 1 = 0;
  uint32_t constant : 5 = 0;
  uint32_t inTexels : 1 = 0;       ///< The coordinates count texels, not the whole texture. Two dimensions only.
  uint32_t sourceSwizzle : 6 = 0;  ///< Three coordinates; a cube's are a direction.

  uint32_t destinationSwizzle : 12 = xenos::kSwizzleIdentity;
  xenos::TextureFilter magFilter : 2 = xenos::TextureFilter::FromFetchConstant;
  xenos::TextureFilter minFilter : 2 = xenos::TextureFilter::FromFetchConstant;
  xenos::TextureFilter mipFilter : 2 = xenos::TextureFilter::FromFetchConstant;
  xenos::Anisotropy anisotropy : 3 = xenos::Anisotropy::FromFetchConstant;
  uint32_t unused53 : 10 = 0;
  uint32_t predicated : 1 = 0;

  xenos::Dimension dimension : 2 = xenos::Dimension::k2D;
  int32_t lodBias : 8 = 0;  ///< In kLodBiasUnit. A vertex shader reads this level.
  int32_t offsetX : 5 = 0;  ///< In kTexelOffsetUnit. Two dimensions only.
  int32_t offsetY : 5 = 0;
  uint32_t unused84 : 12 = 0;
};

static_assert(sizeof(AluInstruction) == sizeof(Slot) && sizeof(VertexFetchInstruction) == sizeof(Slot) &&
              sizeof(TextureFetchInstruction) == sizeof(Slot));

/// The row of one of the tables above, or null.
template <typename Row, size_t kCount>
[[nodiscard]] const Row* Find(const std::array<Row, kCount>& table, uint32_t opcode) {
  const auto row = std::ranges::find(table, opcode, &Row::opcode);
  return row == table.end() ? nullptr : &*row;
}

template <typename Row, size_t kCount>
[[nodiscard]] const Row* Find(const std::array<Row, kCount>& table, std::string_view name) {
  const auto row = std::ranges::find(table, name, &Row::name);
  return row == table.end() ? nullptr : &*row;
}

}  // namespace rex::graphics::ucode
