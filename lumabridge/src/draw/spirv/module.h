// Reading and writing a SPIR-V word stream, for the passes that rewrite translated shaders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumabridge::spirv {

using Id = uint32_t;
using Words = std::vector<uint32_t>;

inline constexpr size_t kHeaderWords = 5;
inline constexpr size_t kVersionWord = 1;
inline constexpr size_t kIdBoundWord = 3;

enum class Op : uint32_t {
  SourceContinued = 2,
  Source = 3,
  SourceExtension = 4,
  Name = 5,
  MemberName = 6,
  String = 7,
  Extension = 10,
  ExtInstImport = 11,
  MemoryModel = 14,
  EntryPoint = 15,
  ExecutionMode = 16,
  Capability = 17,
  TypeVoid = 19,
  TypeBool = 20,
  TypeInt = 21,
  TypeFloat = 22,
  TypeVector = 23,
  TypeImage = 25,
  TypeSampler = 26,
  TypeArray = 28,
  TypeStruct = 30,
  TypePointer = 32,
  ConstantTrue = 41,
  ConstantFalse = 42,
  Constant = 43,
  ConstantComposite = 44,
  Function = 54,
  FunctionEnd = 56,
  FunctionCall = 57,
  Variable = 59,
  Load = 61,
  Store = 62,
  AccessChain = 65,
  InBoundsAccessChain = 66,
  Decorate = 71,
  MemberDecorate = 72,
  DecorationGroup = 73,
  GroupDecorate = 74,
  GroupMemberDecorate = 75,
  CopyObject = 83,
  Bitcast = 124,
  Select = 169,
  Label = 248,
  Return = 253,
  ModuleProcessed = 330,
  ExecutionModeId = 331,
  DecorateId = 332,
  DecorateString = 5632,
  MemberDecorateString = 5633,
};

// Operands are plain words, so these convert to them.
enum Decoration : uint32_t {
  kBlock = 2,
  kArrayStride = 6,
  kBuiltIn = 11,
  kLocation = 30,
  kBinding = 33,
  kDescriptorSet = 34,
  kOffset = 35
};
enum StorageClass : uint32_t { kUniform = 2, kOutput = 3, kPrivate = 6, kPushConstant = 9 };

// A view of one instruction of a module.
struct Instruction {
  size_t position = 0;  // Of its first word in the module.
  Op op = {};
  std::span<const uint32_t> operands;

  // Whether it is `wanted` and long enough to read that many operands from.
  [[nodiscard]] bool Is(Op wanted, size_t operandCount = 0) const {
    return op == wanted && operands.size() >= operandCount;
  }
  [[nodiscard]] bool IsAccessChain() const { return Is(Op::AccessChain, 3) || Is(Op::InBoundsAccessChain, 3); }
  // Whether it belongs ahead of the debug instructions.
  [[nodiscard]] bool IsPreamble() const;
  [[nodiscard]] uint32_t operator[](size_t operand) const { return operands[operand]; }
};

struct Variable {
  Id id = 0;
  Id type = 0;  // A pointer type.
  uint32_t storageClass = 0;
};

// A module's instructions and what every pass looks up among them. It views the words, which must outlive it.
class Module {
 public:
  explicit Module(std::span<const uint32_t> words);

  // False when there is no header, or when an empty or overlong instruction ended the walk early.
  [[nodiscard]] bool IsWhole() const { return whole_; }
  [[nodiscard]] std::span<const Instruction> Instructions() const { return instructions_; }
  [[nodiscard]] std::span<const Variable> Variables() const { return variables_; }

  // The first instruction of that kind, or null.
  [[nodiscard]] const Instruction* First(Op op) const;
  // The instruction that declares a type, or null.
  [[nodiscard]] const Instruction* Type(Id id) const;
  // What a pointer type points at; 0 for any other id.
  [[nodiscard]] Id Pointee(Id pointerType) const;
  [[nodiscard]] std::optional<uint32_t> Decoration(Id target, spirv::Decoration decoration) const;
  // The target of the last OpName with that text; 0 when there is none.
  [[nodiscard]] Id Named(std::string_view name) const;

 private:
  void Record(const Instruction& instruction);

  bool whole_ = false;
  std::vector<Instruction> instructions_;
  std::vector<Variable> variables_;
  std::unordered_map<Id, Instruction> types_;
  std::unordered_map<uint64_t, uint32_t> decorations_;
};

// One hash key for two words.
[[nodiscard]] constexpr uint64_t PairKey(uint32_t first, uint32_t second) { return uint64_t{first} << 32 | second; }

// Appends an instruction whose operands are `operands` followed by `more`.
void Append(Words& out, Op op, std::initializer_list<uint32_t> operands, std::span<const uint32_t> more = {});
void Append(Words& out, const Instruction& instruction);
void AppendOpName(Words& out, Id target, std::string_view name);

}  // namespace lumabridge::spirv
