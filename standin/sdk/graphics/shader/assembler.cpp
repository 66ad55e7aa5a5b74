#include <fmt/format.h>
#include <rex/graphics/microcode.h>
#include <rex/graphics/shader_assembler.h>

#include <bit>
#include <charconv>
#include <stdexcept>

#include "base/bytes.h"
#include "base/text.h"

namespace rex::graphics {
namespace {

using namespace ucode;
using xenos::ShaderType;
using Text = std::string_view;

constexpr Text kComponents = "xyzw";
constexpr Text kFetchSources = "xyzw01?_";  // By their codes in a destination swizzle.
constexpr uint32_t kFullMask = 0xF;

void Require(bool condition, Text complaint) {
  if (!condition) throw std::invalid_argument(std::string(complaint));
}

bool TakePrefix(Text& text, Text prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

bool TakeSuffix(Text& text, Text suffix) {
  if (!text.ends_with(suffix)) return false;
  text.remove_suffix(suffix.size());
  return true;
}

// Both sides of the first separator, trimmed; the second is empty without one.
std::pair<Text, Text> Cut(Text text, char separator) {
  const size_t at = text.find(separator);
  return {base::Trim(text.substr(0, at)), at == Text::npos ? Text{} : base::Trim(text.substr(at + 1))};
}

// A whole number of `unit`s from `least` to `most`.
int32_t Number(Text text, int32_t least, int32_t most, float unit = 1) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  Require(error == std::errc{} && end == text.data() + text.size(), "a number is expected");
  value /= unit;
  Require(value >= static_cast<float>(least) && value <= static_cast<float>(most), "a number is out of range");
  Require(value == static_cast<float>(static_cast<int32_t>(value)), "a number is too fine");
  return static_cast<int32_t>(value);
}

// A name such as "r12" or "tf3".
uint32_t Numbered(Text text, Text prefix, uint32_t count) {
  Require(TakePrefix(text, prefix), fmt::format("an operand beginning with {} is expected", prefix));
  return static_cast<uint32_t>(Number(text, 0, static_cast<int32_t>(count) - 1));
}

uint32_t LetterCode(Text alphabet, char letter) {
  const size_t code = alphabet.find(letter);
  Require(code != Text::npos, "unknown component");
  return static_cast<uint32_t>(code);
}

uint32_t SourceSwizzle(Text letters) {
  if (letters.empty()) return kSourceSwizzleIdentity;
  Require(letters.size() <= kComponents.size(), "too many components");
  uint32_t swizzle = 0;
  for (size_t i = 0; i < kComponents.size(); ++i)
    swizzle |= LetterCode(kComponents, letters[std::min(i, letters.size() - 1)]) << (2 * i);
  return swizzle;
}

uint32_t FetchSwizzle(Text letters) {
  if (letters.empty()) return xenos::kSwizzleIdentity;
  Require(letters.size() <= kComponents.size(), "too many components");
  uint32_t swizzle = 0;
  for (size_t i = 0; i < kComponents.size(); ++i)
    swizzle |= (i < letters.size() ? LetterCode(kFetchSources, letters[i]) : kKeepComponent) << (3 * i);
  return swizzle;
}

Source ParseSource(Text text) {
  Source source;
  source.negated = TakePrefix(text, "-");
  source.absolute = TakePrefix(text, "|");
  Require(source.absolute == TakeSuffix(text, "|"), "unpaired |");
  auto [name, letters] = Cut(text, '.');
  source.swizzle = SourceSwizzle(letters);
  source.constant = name.starts_with('c');
  source.relative = TakeSuffix(name, "]");
  source.number = source.constant || source.relative
                      ? Numbered(name, source.relative ? "c[a0+" : "c", xenos::kFloatConstantsPerStage)
                      : Numbered(name, "r", kRegisterCount);
  return source;
}

struct Destination {
  uint32_t number = 0;
  uint32_t mask = 0;
  bool exports = false;
};

uint32_t ExportSlot(ShaderType type, Text name) {
  if (type == ShaderType::Pixel) {
    return name == "oDepth" ? export_slot::kDepth
                            : export_slot::kFirstColor + Numbered(name, "oC", xenos::kColorTargetCount);
  }
  if (name == "oPos") return export_slot::kPosition;
  if (name == "oPts") return export_slot::kPointSize;
  return export_slot::kFirstInterpolator + Numbered(name, "o", xenos::kInterpolatorCount);
}

Destination ParseDestination(ShaderType type, Text text) {
  const auto [name, letters] = Cut(text, '.');
  Destination destination{.mask = letters.empty() ? kFullMask : 0, .exports = name.starts_with('o')};
  destination.number = destination.exports ? ExportSlot(type, name) : Numbered(name, "r", kRegisterCount);
  for (const char letter : letters) destination.mask |= 1u << LetterCode(kComponents, letter);
  return destination;
}

// The operands of one line, taken from the front; those left over are its options.
class Operands {
 public:
  explicit Operands(Text text) : rest_(text) {}

  bool Empty() const { return rest_.empty(); }

  Text Next() {
    Require(!Empty(), "an operand is missing");
    const auto [operand, rest] = Cut(rest_, ',');
    rest_ = rest;
    return operand;
  }

 private:
  Text rest_;
};

void ApplyOption(VertexFetchInstruction& fetch, Text option) {
  const auto [name, value] = Cut(option, '=');
  if (name == "stride") {
    fetch.stride = static_cast<uint32_t>(Number(value, 0, 255));
  } else if (name == "offset") {
    fetch.offset = Number(value, -(1 << 22), (1 << 22) - 1);
  } else if (name == "exp") {
    fetch.exponentAdjust = Number(value, -32, 31);
  } else {
    Require(name == "signed" || name == "integer" || name == "nozero" || name == "rounded", "unknown option");
    fetch.isSigned |= name == "signed";
    fetch.isInteger |= name == "integer";
    fetch.signedWithoutZero |= name == "nozero";
    fetch.indexRounded |= name == "rounded";
  }
}

void ApplyOption(TextureFetchInstruction& fetch, Text option) {
  const auto [name, value] = Cut(option, '=');
  if (name == "bias") {
    fetch.lodBias = Number(value, -128, 127, kLodBiasUnit);
  } else if (name == "offset_x") {
    fetch.offsetX = Number(value, -16, 15, kTexelOffsetUnit);
  } else if (name == "offset_y") {
    fetch.offsetY = Number(value, -16, 15, kTexelOffsetUnit);
  } else if (name == "filter") {
    Require(value == "point" || value == "linear", "unknown filter");
    fetch.magFilter = fetch.minFilter = value == "point" ? xenos::TextureFilter::Point : xenos::TextureFilter::Linear;
    fetch.anisotropy = xenos::Anisotropy::Off;
  } else {
    Require(name == "texels", "unknown option");
    fetch.inTexels = 1;
  }
}

template <typename Fetch>
void ParseFetchDestination(Fetch& fetch, Text operand) {
  const auto [name, letters] = Cut(operand, '.');
  fetch.destination = Numbered(name, "r", kRegisterCount);
  fetch.destinationSwizzle = FetchSwizzle(letters);
}

Source ParseFetchSource(Text operand) {
  const Source source = ParseSource(operand);
  Require(!source.constant && !source.negated && !source.absolute, "a fetch reads a plain register");
  return source;
}

Slot ParseVertexFetch(Operands operands, bool mini) {
  VertexFetchInstruction fetch;
  fetch.mini = mini;
  ParseFetchDestination(fetch, operands.Next());
  if (!mini) {
    const Source source = ParseFetchSource(operands.Next());
    const uint32_t constant = Numbered(operands.Next(), "vf", xenos::kVertexFetchCount);
    fetch.source = source.number;
    fetch.sourceComponent = source.swizzle & 3;
    fetch.constant = constant / kVertexFetchesPerConstant;
    fetch.constantSelect = constant % kVertexFetchesPerConstant;
  }
  const VertexFormat* format = Find(kVertexFormats, operands.Next());
  Require(format != nullptr, "unknown vertex format");
  fetch.format = format->opcode;
  while (!operands.Empty()) ApplyOption(fetch, operands.Next());
  return std::bit_cast<Slot>(fetch);
}

Slot ParseTextureFetch(Operands operands, Text dimension) {
  Require(dimension == "2d" || dimension == "3d" || dimension == "cube", "unknown dimension");
  TextureFetchInstruction fetch;
  fetch.dimension = dimension == "2d"   ? xenos::Dimension::k2D
                    : dimension == "3d" ? xenos::Dimension::k3D
                                        : xenos::Dimension::Cube;
  ParseFetchDestination(fetch, operands.Next());
  const Source source = ParseFetchSource(operands.Next());
  fetch.source = source.number;
  fetch.sourceSwizzle = source.swizzle & 0b11'11'11;
  fetch.constant = Numbered(operands.Next(), "tf", xenos::kTextureFetchCount);
  while (!operands.Empty()) ApplyOption(fetch, operands.Next());
  return std::bit_cast<Slot>(fetch);
}

// Adds the line's operation to the half of the instruction that it belongs in.
Slot ParseAlu(ShaderType type, AluInstruction alu, Text name, Operands operands) {
  const bool paired = alu.vectorOpcode != kNoOperation;
  const bool clamped = TakeSuffix(name, "_sat");
  const Operation* vector = paired ? nullptr : Find(kVectorOperations, name);
  const Operation* operation = vector ? vector : Find(kScalarOperations, name);
  Require(operation != nullptr, "unknown operation");
  const Destination destination = operation->effect == Effect::Result ? ParseDestination(type, operands.Next())
                                                                      : Destination{.exports = alu.exports != 0};
  Require(!paired || destination.exports == (alu.exports != 0), "both halves must export, or neither");
  alu.exports = destination.exports;

  Sources sources = GetSources(alu);
  if (vector) {
    for (uint32_t i = 0; i < vector->sourceCount; ++i) sources[i] = ParseSource(operands.Next());
    alu.vectorOpcode = vector->opcode;
    alu.vectorDestination = destination.number;
    alu.vectorWriteMask = destination.mask;
    alu.vectorClamp = clamped;
  } else {
    const Source source = ParseSource(operands.Next());
    const bool taken = paired && Find(kVectorOperations, alu.vectorOpcode)->sourceCount > kScalarSource;
    Require(!taken || source == sources[kScalarSource], "both halves share their third source");
    sources[kScalarSource] = source;
    alu.scalarOpcode = operation->opcode;
    alu.scalarDestination = destination.number;
    alu.scalarWriteMask = destination.mask;
    alu.scalarClamp = clamped;
  }
  Require(operands.Empty(), "too many operands");
  SetSources(alu, sources);
  Require(GetSources(alu) == sources, "these constants cannot have different modifiers");
  return std::bit_cast<Slot>(alu);
}

class Assembler {
 public:
  explicit Assembler(ShaderType type) : type_(type) { Open(ControlFlow{.op = ControlOp::Exec}); }

  void AddLine(Text line) {
    const bool paired = TakePrefix(line, "+");
    auto [name, rest] = Cut(base::Trim(line), ' ');
    if (paired) {
      Pair(name, Operands(rest));
    } else if (name == "if" || name == "else" || name == "endif" || name == "ret") {
      Branch(name, rest);
    } else if (name == "vfetch" || name == "vfetch_mini") {
      Add(ParseVertexFetch(Operands(rest), name == "vfetch_mini"), true);
    } else if (TakePrefix(name, "tfetch")) {
      Add(ParseTextureFetch(Operands(rest), name), true);
    } else {
      Add(ParseAlu(type_, {}, name, Operands(rest)), false);
    }
  }

  std::vector<uint32_t> Finish() && {
    Require(flow_.back().op == ControlOp::Exec, "endif is missing");
    flow_.back().op = ControlOp::ExecEnd;
    const auto flowSlots = static_cast<uint32_t>(base::DivideRoundingUp(flow_.size(), 2));
    for (ControlFlow& control : flow_) control.address += flowSlots;
    flow_.resize(2 * flowSlots);

    std::vector<Slot> slots;
    for (size_t i = 0; i < flow_.size(); i += 2) slots.push_back(PackControlFlow({flow_[i], flow_[i + 1]}));
    slots.insert(slots.end(), instructions_.begin(), instructions_.end());
    Require(slots.size() <= kMaxSlots, "the program is too long");

    std::vector<uint32_t> words;
    for (const Slot& slot : slots) std::ranges::transform(slot, std::back_inserter(words), base::ByteSwap<uint32_t>);
    return words;
  }

 private:
  static constexpr size_t kMaxSlots = 1 << 12;

  // Starts an empty exec of the same kind and condition as `like`.
  void Open(ControlFlow like) {
    like.address = static_cast<uint32_t>(instructions_.size());
    like.count = 0;
    like.sequence = 0;
    flow_.push_back(like);
  }

  void Add(const Slot& instruction, bool isFetch) {
    Require(flow_.back().op != ControlOp::ConditionalExecEnd, "nothing runs after ret");
    if (flow_.back().count == kMaxExecCount) Open(flow_.back());
    ControlFlow& exec = flow_.back();
    exec.sequence |= uint32_t{isFetch} << (2 * exec.count);
    ++exec.count;
    instructions_.push_back(instruction);
  }

  void Pair(Text name, Operands operands) {
    const ControlFlow& exec = flow_.back();
    Require(exec.count != 0 && !exec.IsFetch(exec.count - 1), "there is nothing to pair with");
    const auto alu = std::bit_cast<AluInstruction>(instructions_.back());
    Require(alu.scalarOpcode == kNoOperation, "there is nothing to pair with");
    instructions_.back() = ParseAlu(type_, alu, name, operands);
  }

  void Branch(Text keyword, Text condition) {
    ControlFlow next = flow_.back();
    Require((keyword == "if") == (next.op == ControlOp::Exec), "misplaced branch");
    if (keyword == "ret") {
      flow_.back().op = ControlOp::ConditionalExecEnd;
      return;
    }
    next.op = ControlOp::ConditionalExec;
    if (keyword == "if") {
      next.condition = !TakePrefix(condition, "!");
      next.boolConstant = Numbered(condition, "b", kBoolConstantCount);
    } else if (keyword == "else") {
      next.condition = !next.condition;
    } else {
      next = ControlFlow{.op = ControlOp::Exec};
    }
    Open(next);
  }

  ShaderType type_;
  std::vector<ControlFlow> flow_;  // Until Finish, addresses count from the first instruction.
  std::vector<Slot> instructions_;
};

}  // namespace

std::vector<uint32_t> Assemble(ShaderType type, std::string_view text) {
  Assembler assembler(type);
  for (const Text line : base::SplitLines(text)) {
    const Text code = Cut(line, ';').first;
    try {
      if (!code.empty()) assembler.AddLine(code);
    } catch (const std::invalid_argument& error) {
      throw std::invalid_argument(fmt::format("{}: {}", code, error.what()));
    }
  }
  return std::move(assembler).Finish();
}

}  // namespace rex::graphics
