/*
 * Turns analysed microcode into the text of one GLSL function. Blocks are written in order, and
 * std::visit hands each instruction to the overload for its kind, which appends lines to a shared
 * string. Registers, constants and exports become GLSL expressions on names that the surrounding
 * stage text must provide. Whatever cannot be expressed throws, so a partial text never reaches
 * the caller. The analysis must be complete beforehand, because the places of float constants are
 * counted from it.
 */
#include "standin/sdk/graphics/shader/program_writer.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>

namespace rex::graphics {
namespace {

using namespace ucode;
using xenos::Dimension;
using xenos::ShaderType;
using xenos::SwizzleSource;

constexpr std::string_view kComponents = "xyzw";
constexpr uint32_t kWordBits = 32;

// Being noreturn, it may end a function that has a result, as in Export. The message becomes the
// translation's error text.
template <typename... Args>
[[noreturn]] void Refuse(fmt::format_string<Args...> what, Args&&... arguments) {
  throw UnsupportedMicrocode(fmt::format(what, std::forward<Args>(arguments)...) + " is not supported");
}

// Two bits select each component, lowest first: 0xE4 gives "xyzw" and 0 gives "xxxx".
std::string SwizzleLetters(uint32_t swizzle, uint32_t count) {
  std::string letters;
  for (uint32_t i = 0; i < count; ++i) letters += kComponents[(swizzle >> (2 * i)) & 3];
  return letters;
}

// Bit 0 stands for x, so 0b1010 gives "yw". A zero mask gives an empty string, which is no valid
// swizzle; Apply tests for it first.
std::string MaskLetters(uint32_t mask) {
  std::string letters;
  for (uint32_t i = 0; i < kComponents.size(); ++i) {
    if ((mask >> i) & 1) letters += kComponents[i];
  }
  return letters;
}

std::string Register(uint32_t number, bool relative) {
  if (relative) Refuse("relative addressing of registers");
  return fmt::format("r[{}]", number);
}

// Null means that this half of the instruction does nothing; an opcode that is merely absent from
// the table is refused instead.
template <size_t kCount>
const Operation* OperationOf(const std::array<Operation, kCount>& table, uint32_t opcode, std::string_view half) {
  const Operation* operation = Find(table, opcode);
  if (!operation && opcode != kNoOperation) Refuse("{} opcode {}", half, opcode);
  return operation;
}

// One component of a vertex, from the words w0 to w3.
std::string VertexComponent(const VertexFetchInstruction& fetch, bool isFloat, uint32_t firstBit, uint32_t width) {
  // A component must lie within one word, since a single extraction reads it. Bit 48 with width 16
  // gives word 1, shift 16, and thus index 1 of a pair of half floats.
  const uint32_t word = firstBit / kWordBits, shift = firstBit % kWordBits;
  if (width == 0) return "0.0";
  // Full words are taken as floats whatever the format says, and leaving here also keeps the shift
  // by width below 32.
  if (width == kWordBits) return fmt::format("uintBitsToFloat(w{})", word);
  if (isFloat) return fmt::format("unpackHalf2x16(w{})[{}]", word, shift / width);

  std::string value =
      fmt::format("float(bitfieldExtract({}(w{}), {}, {}))", fetch.isSigned ? "int" : "uint", word, shift, width);
  // For 8 bits this is 255. Unsigned values divide by it; signed ones either map -128 to (2 * -128
  // + 1) / 255 = -1, with no exact zero, or divide by 127, where -128 would fall below -1 and is
  // clamped.
  const uint32_t largest = (1u << width) - 1;
  if (fetch.isInteger) return value;
  if (!fetch.isSigned) return fmt::format("{} / {}.0", value, largest);
  if (fetch.signedWithoutZero) return fmt::format("(2.0 * {} + 1.0) / {}.0", value, largest);
  return fmt::format("max({} / {}.0, -1.0)", value, largest / 2);
}

// Good for one program: Write gives its text away and therefore runs on a temporary only. The
// analysis is held by reference and must outlive the writer.
class ProgramWriter {
 public:
  explicit ProgramWriter(const SpirvShader& shader)
      : isVertex_(shader.Type() == ShaderType::Vertex), analysis_(shader.Analysis()) {}

  std::string Write() && {
    Line("void RunProgram() {{");
    // These stand outside the braces of blocks and instructions because they carry state between
    // them: a mini fetch reuses the stream and vertexWord of the full fetch before it.
    Line("int a0 = 0; uvec2 stream = uvec2(0u); int vertexWord = 0;");
    for (const ExecBlock& block : analysis_.blocks) WriteBlock(block);
    Line("}}");
    return std::move(text_);
  }

  // Both halves read their sources before either writes its result.
  void operator()(const AluInstruction& alu) {
    if (alu.predicated) Refuse("predication");
    const Operation* vector = OperationOf(kVectorOperations, alu.vectorOpcode, "vector");
    const Operation* scalar = OperationOf(kScalarOperations, alu.scalarOpcode, "scalar");
    const Sources sources = GetSources(alu);
    // Copied before the vector half is applied, which may overwrite the very register that this
    // operand names.
    if (scalar) Line("float third = {}.x;", SourceValue(alu, sources[kScalarSource]));
    if (vector) {
      for (uint32_t i = 0; i < vector->sourceCount; ++i) Line("vec4 {} = {};", "abc"[i], SourceValue(alu, sources[i]));
      Apply(*vector, alu,
            {alu.vectorDestination, alu.vectorWriteMask, alu.vectorDestinationRelative != 0, alu.vectorClamp != 0});
    }
    if (scalar) {
      // The inner scope lets the scalar's float a hide the vector half's vec4 a, so expressions of
      // both tables can use the same name.
      Line("{{ float a = third;");
      Apply(*scalar, alu,
            {alu.scalarDestination, alu.scalarWriteMask, alu.scalarDestinationRelative != 0, alu.scalarClamp != 0});
      Line("}}");
    }
  }

  void operator()(const VertexFetchInstruction& fetch) {
    const VertexFormat* format = Find(kVertexFormats, fetch.format);
    if (!isVertex_) Refuse("a vertex fetch in a pixel shader");
    if (fetch.predicated) Refuse("predication");
    if (!format) Refuse("vertex format {}", uint32_t{fetch.format});
    if (!fetch.mini) {
      Line("stream = VertexStream({}u);", fetch.FetchConstant());
      // With a stride of 3, an index of 7.6 gives word 24 when rounded, floor(8.1) * 3, and word
      // 21 otherwise.
      Line("vertexWord = int(floor({}.{} + {})) * {};", Register(fetch.source, fetch.sourceRelative),
           kComponents[fetch.sourceComponent], fetch.indexRounded ? "0.5" : "0.0", uint32_t{fetch.stride});
    }

    std::vector<std::string> components;
    uint32_t bits = 0;
    for (const uint32_t width : format->widths) {
      // A word is read when a component starts on its boundary: four widths of 16 read w0 at bit 0
      // and w1 at bit 32. Without the test for zero, widths of 32, 0, 0, 0 would declare w1 three
      // times.
      if (width != 0 && bits % kWordBits == 0) {
        Line("uint w{} = ReadStream(stream, vertexWord + ({}));", bits / kWordBits,
             fetch.offset + static_cast<int32_t>(bits / kWordBits));
      }
      components.push_back(VertexComponent(fetch, format->isFloat, bits, width));
      bits += width;
    }
    // The exponent scales by a power of two: -2 multiplies all four components by 0.25.
    Line("vec4 fetched = vec4({}) * {:#};", fmt::join(components, ", "), std::ldexp(1.0, fetch.exponentAdjust));
    StoreFetched(Register(fetch.destination, fetch.destinationRelative), fetch.destinationSwizzle);
  }

  void operator()(const TextureFetchInstruction& fetch) {
    if (fetch.op != FetchOp::Texture) Refuse("fetch opcode {}", static_cast<uint32_t>(fetch.op));
    if (fetch.predicated) Refuse("predication");
    const uint32_t constant = fetch.constant;
    WriteCoordinates(fetch);
    Line("uint signs = TEXTURE_SIGNS({});", constant);
    // The two conditions are independent, so both views may be sampled; zeros stand in for one
    // that is not.
    Line("vec4 asUnsigned = vec4(0.0), asSigned = vec4(0.0);");
    Line("if (HasUnsigned(signs)) asUnsigned = {};", Sample(fetch, false));
    Line("if (HasSigned(signs)) asSigned = {};", Sample(fetch, true));
    Line("vec4 fetched = DecodeTexel(asUnsigned, asSigned, signs, TEXTURE_SWIZZLE({}));", constant);
    StoreFetched(Register(fetch.destination, fetch.destinationRelative), fetch.destinationSwizzle);
  }

 private:
  struct Destination {
    uint32_t number;
    uint32_t mask;
    bool relative;
    bool clamped;
  };

  // Text passes through fmt, so a brace meant for the GLSL must be doubled in the format string.
  template <typename... Args>
  void Line(fmt::format_string<Args...> format, Args&&... arguments) {
    fmt::format_to(std::back_inserter(text_), format, std::forward<Args>(arguments)...);
    text_ += '\n';
  }

  void WriteBlock(const ExecBlock& block) {
    const ControlFlow& control = block.control;
    // The comparisons rely on the order of the opcodes: the conditional ones come last among those
    // that execute.
    if (control.op > ControlOp::ConditionalExecEnd) Refuse("control flow opcode {}", static_cast<uint32_t>(control.op));
    if (control.op >= ControlOp::ConditionalExec) {
      Line("if ({}BoolConstant({}u))", control.condition ? "" : "!", uint32_t{control.boolConstant});
    }
    Line("{{");
    for (const auto& instruction : block.instructions) {
      // Each instruction has its own scope, so that locals such as fetched, third and w0 can be
      // declared again by the next.
      Line("{{");
      std::visit(*this, instruction);
      Line("}}");
    }
    // Inside the conditional braces, this ends the program only if the condition held. ExecEnd
    // needs no return, as ReadBlocks makes it the last block.
    if (control.op == ControlOp::ConditionalExecEnd) Line("return;");
    Line("}}");
  }

  std::string Constant(const AluInstruction& alu, const Source& source) const {
    // UseCollector marks the whole constant file as used when it meets such an operand, so packed
    // places equal the original numbers and a0 can be added directly.
    if (source.relative) {
      if (!alu.relativeToAddress) Refuse("addressing by a loop's counter");
      return fmt::format("FLOAT_CONSTANT(clamp(a0 + {}, 0, FLOAT_CONSTANT_COUNT - 1))", source.number);
    }
    // Constants are packed without gaps: if a shader uses 2, 5 and 9, then number 5 is at place 1.
    uint32_t place = 0;
    for (uint32_t earlier = 0; earlier < source.number; ++earlier) place += analysis_.UsesFloatConstant(earlier);
    return fmt::format("FLOAT_CONSTANT({})", place);
  }

  // The absolute value is taken before the sign, as in (-abs(r[3]).xyzw). The outer parentheses
  // let a caller append a further swizzle.
  std::string SourceValue(const AluInstruction& alu, const Source& source) const {
    const std::string value = source.constant ? Constant(alu, source) : Register(source.number, source.relative);
    return fmt::format("({}{}({}).{})", source.negated ? "-" : "", source.absolute ? "abs" : "", value,
                       SwizzleLetters(source.swizzle, 4));
  }

  std::string Export(uint32_t slot) const {
    if (isVertex_) {
      if (slot < xenos::kInterpolatorCount) return fmt::format("interpolators[{}]", slot);
      if (slot == export_slot::kPosition) return "position";
      if (slot == export_slot::kPointSize) return "pointSize";
    } else {
      if (slot < xenos::kColorTargetCount) return fmt::format("colors[{}]", slot);
      if (slot == export_slot::kDepth) return "depth";
    }
    Refuse("export {}", slot);
  }

  void Apply(const Operation& operation, const AluInstruction& alu, const Destination& destination) {
    if (operation.effect == Effect::SetAddress) {
      Line("a0 = {};", operation.expression);
    } else if (operation.effect == Effect::Kill) {
      if (isVertex_) Refuse("a kill in a vertex shader");
      // Kills accumulate, so a later test that fails cannot revive the pixel.
      Line("killed = killed || {};", operation.expression);
    } else if (destination.mask != 0) {
      const std::string target =
          alu.exports ? Export(destination.number) : Register(destination.number, destination.relative);
      // The vec4 spreads a scalar result over the components, so a mask of 0b0101 stores it in
      // both x and z.
      Line("{0}.{1} = {2}(vec4({3})).{1};", target, MaskLetters(destination.mask),
           destination.clamped ? "Saturate" : "", operation.expression);
    }
  }

  // Relies on the order of SwizzleSource: values up to A select a fetched component, those up to
  // One a literal, and anything beyond leaves the register's component as it was.
  void StoreFetched(const std::string& target, uint32_t swizzle) {
    for (uint32_t i = 0; i < kComponents.size(); ++i) {
      const SwizzleSource source = xenos::SwizzleComponent(swizzle, i);
      if (source <= SwizzleSource::A) {
        Line("{}.{} = fetched.{};", target, kComponents[i], kComponents[static_cast<size_t>(source)]);
      } else if (source <= SwizzleSource::One) {
        Line("{}.{} = {};", target, kComponents[i], source == SwizzleSource::One ? "1.0" : "0.0");
      }
    }
  }

  void WriteCoordinates(const TextureFetchInstruction& fetch) {
    const uint32_t constant = fetch.constant;
    const bool hasOffset = fetch.offsetX != 0 || fetch.offsetY != 0;
    Line("vec3 at = {}.{};", Register(fetch.source, fetch.sourceRelative), SwizzleLetters(fetch.sourceSwizzle, 3));
    if (fetch.dimension > Dimension::k2D) {
      if (fetch.inTexels || hasOffset) Refuse("counting in the texels of a volume or a cube");
      return;
    }
    // One- and two-dimensional textures are both sampled as 2D arrays, so z is the layer and must
    // be 0.
    Line("at = vec3(at.x, {}, 0.0);", fetch.dimension == Dimension::k1D ? "0.0" : "at.y");
    // Texel counts are divided down before the offset is added, because the offset is already in
    // normalized units.
    if (fetch.inTexels) Line("at.xy /= TextureSize({}u);", constant);
    if (hasOffset) {
      Line("at.xy += vec2({:#}, {:#}) * HostTexelSize({}u);", static_cast<float>(fetch.offsetX) * kTexelOffsetUnit,
           static_cast<float>(fetch.offsetY) * kTexelOffsetUnit, constant);
    }
  }

  // The last argument is an explicit level for textureLod, as a vertex shader has no implicit
  // derivatives, but a bias for texture.
  std::string Sample(const TextureFetchInstruction& fetch, bool isSigned) const {
    const TextureBinding texture = TextureBinding::Of(fetch, isSigned);
    return fmt::format("{}(sampler{}({}, {}), at, {:#})", isVertex_ ? "textureLod" : "texture",
                       GlslTextureKind(texture.dimension), texture.Name(), SamplerBinding::Of(fetch).Name(),
                       static_cast<float>(fetch.lodBias) * kLodBiasUnit);
  }

  bool isVertex_;
  const ShaderAnalysis& analysis_;
  std::string text_;
};

}  // namespace

std::string_view GlslTextureKind(Dimension dimension) {
  return dimension == Dimension::Cube ? "Cube" : dimension == Dimension::k3D ? "3D" : "2DArray";
}

std::string WriteProgram(const SpirvShader& shader) { return ProgramWriter(shader).Write(); }

}  // namespace rex::graphics
