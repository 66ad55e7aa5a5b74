/*
 * Rewrites a vertex shader module so that a new entry function calls the shader's old one twice,
 * while a private boolean chooses which of two constant blocks its loads read. The module is first
 * searched for the types, the constants and the position block that the rewrite builds on; the
 * result is empty if one of them is missing. A writer then copies the instructions, redirects the
 * constant loads, adds its own declarations and the new entry, and joins the sections. The copy
 * has to come before the additions, since these refer to types that the copied declarations
 * define.
 */
#include "lumabridge/src/draw/spirv/motion.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "lumabridge/src/draw/spirv/module.h"

namespace lumabridge {
namespace {

using namespace spirv;

// From 1.4 on, OpSelect takes a scalar condition for vectors and the interface lists every global variable.
constexpr uint32_t kOldestVersion = 0x00010400;
constexpr uint32_t kBuiltInPosition = 0;
constexpr uint32_t kNoFunctionControl = 0;
constexpr uint32_t kScalarBits = 32;

// What the rewrite needs of the shader.
struct Landmarks {
  // In the Id fields 0 means not found, as SPIR-V ids start at 1.
  Id constants = 0;
  Id constantArray = 0;  // The type of the block's only member.
  uint32_t set = 0;
  // One above the highest binding in the set, so that the added block shares its binding with
  // nothing there.
  uint32_t freeBinding = 0;
  Id positionStruct = 0;
  uint32_t positionMember = 0;
  Id positionBlock = 0;
  Id entry = 0;
  Id entryType = 0;
  Id voidType = 0;
  Id boolType = 0;
  Id intType = 0;
  Id floatType = 0;
  Id vec4Type = 0;
};

// One pass is enough because a SPIR-V module lists its entry points before its types, and its
// types before the functions.
void FindEntryAndTypes(const Module& module, Landmarks& found) {
  for (const Instruction& instruction : module.Instructions()) {
    if (instruction.Is(Op::EntryPoint, 2)) found.entry = instruction[1];
    // The operands are the return type, the result id, the control mask and the function type, so
    // [3] is the signature that the new entry reuses.
    if (instruction.Is(Op::Function, 4) && instruction[1] == found.entry) found.entryType = instruction[3];
    if (instruction.Is(Op::TypeVoid, 1)) found.voidType = instruction[0];
    if (instruction.Is(Op::TypeBool, 1)) found.boolType = instruction[0];
    // The first 32-bit integer type is kept, signed or not: it just types the constant that
    // indexes the position member.
    if (instruction.Is(Op::TypeInt, 2) && instruction[1] == kScalarBits && !found.intType)
      found.intType = instruction[0];
    if (instruction.Is(Op::TypeFloat, 2) && instruction[1] == kScalarBits) found.floatType = instruction[0];
    // Relies on the float type having been met already, since a component type is declared before
    // its vector.
    if (instruction.Is(Op::TypeVector, 3) && instruction[1] == found.floatType && instruction[2] == 4)
      found.vec4Type = instruction[0];
    // The position is looked for as a member of a block. The struct noted here helps only if
    // FindVariables then finds an output variable of that type.
    if (instruction.Is(Op::MemberDecorate, 4) && instruction[2] == kBuiltIn && instruction[3] == kBuiltInPosition) {
      found.positionStruct = instruction[0];
      found.positionMember = instruction[1];
    }
  }
}

// Needs the struct that FindEntryAndTypes found, and the constants' id and set, so it runs last in
// the search.
void FindVariables(const Module& module, Landmarks& found) {
  for (const Variable& variable : module.Variables()) {
    const Id pointee = module.Pointee(variable.type);
    if (variable.id == found.constants && variable.storageClass == kUniform) {
      const Instruction* block = module.Type(pointee);
      // The operands of a struct are its own id and then its members, so two operands mean one
      // member, with its type at [1]. With more members constantArray stays 0 and the search
      // fails.
      if (block && block->op == Op::TypeStruct && block->operands.size() == 2) found.constantArray = (*block)[1];
    }
    if (variable.storageClass == kOutput && pointee != 0 && pointee == found.positionStruct)
      found.positionBlock = variable.id;
    if (module.Decoration(variable.id, kDescriptorSet) == found.set) {
      // With bindings 0, 1 and 4 in the set this ends at 5. A variable without a binding counts as
      // binding 0.
      found.freeBinding = std::max(found.freeBinding, module.Decoration(variable.id, kBinding).value_or(0) + 1);
    }
  }
}

std::optional<Landmarks> FindLandmarks(const Module& module) {
  Landmarks found{.constants = module.Named("xe_uniform_float_constants")};
  const auto set = module.Decoration(found.constants, kDescriptorSet);
  if (!set) return std::nullopt;
  found.set = *set;
  FindEntryAndTypes(module, found);
  FindVariables(module, found);
  // floatType needs no test of its own: without it no vector matches and vec4Type stays 0.
  const bool complete = found.constantArray && found.positionBlock && found.entryType && found.voidType &&
                        found.boolType && found.intType && found.vec4Type;
  return complete ? std::optional(found) : std::nullopt;
}

// Two output variables may not share a location, so MakeMotionSpirv gives up when this is true. An
// output without a location, such as a built-in block, does not match, because an empty optional
// equals no number.
bool WritesLocation(const Module& module, uint32_t location) {
  return std::ranges::any_of(module.Variables(), [&](const Variable& variable) {
    return variable.storageClass == kOutput && module.Decoration(variable.id, kLocation) == location;
  });
}

// Keeps the new module as one word list per section, so that additions made late still land where
// SPIR-V's fixed order wants them. Call CopyShader first, then the Declare methods and WriteEntry,
// and Join at the end. The landmarks are held by reference and must outlive the writer.
class MotionWriter {
 public:
  MotionWriter(const Landmarks& shader, Id idBound) : shader_(shader), nextId_(idBound) {}

  // False when the float constants are not read, or are read in a way that cannot be redirected.
  bool CopyShader(const Module& module) {
    bool inFunctions = false;
    for (const Instruction& instruction : module.Instructions()) {
      // Stays true from the first function on, as the functions are the last section of a module.
      inFunctions |= instruction.op == Op::Function;
      if (!inFunctions) {
        CopyGlobal(instruction);
      } else if (!CopyCode(instruction)) {
        return false;
      }
    }
    return !previousChains_.empty();
  }

  // The new block wraps the shader's own array type. A chain with the same indices therefore ends
  // at the same type in both blocks, which lets CopyCode reuse the chain's result type, and the
  // array's stride needs no second decoration.
  void DeclarePreviousConstants() {
    AppendOpName(debug_, previousBlock_, "XeFloatConstantsPrevious");
    AppendOpName(debug_, previousConstants_, "xe_uniform_float_constants_previous");
    Append(annotations_, Op::Decorate, {previousBlock_, kBlock});
    Append(annotations_, Op::MemberDecorate, {previousBlock_, 0, kOffset, 0});
    Append(annotations_, Op::Decorate, {previousConstants_, kDescriptorSet, shader_.set});
    Append(annotations_, Op::Decorate, {previousConstants_, kBinding, shader_.freeBinding});
    Append(declarations_, Op::TypeStruct, {previousBlock_, shader_.constantArray});
    Append(declarations_, Op::TypePointer, {previousPointer_, kUniform, previousBlock_});
    Append(declarations_, Op::Variable, {previousPointer_, previousConstants_, kUniform});
  }

  // Declares the boolean that LoadEitherFrame reads. SPIR-V allows a second pointer type or
  // constant of the same kind but not a second equal scalar or vector type, so the boolean type is
  // the shader's own and the rest is new.
  void DeclareSwitch() {
    Append(declarations_, Op::TypePointer, {switchPointer_, kPrivate, shader_.boolType});
    Append(declarations_, Op::ConstantTrue, {shader_.boolType, true_});
    Append(declarations_, Op::ConstantFalse, {shader_.boolType, false_});
    Append(declarations_, Op::Variable, {switchPointer_, usePrevious_, kPrivate, false_});
  }

  void DeclareOutputs(uint32_t previousLocation, uint32_t currentLocation) {
    AppendOpName(debug_, previousOutput_, "xe_out_motion_previous");
    AppendOpName(debug_, currentOutput_, "xe_out_motion_current");
    Append(annotations_, Op::Decorate, {previousOutput_, kLocation, previousLocation});
    Append(annotations_, Op::Decorate, {currentOutput_, kLocation, currentLocation});
    // WriteEntry uses this pointer type for the position too, which is also a four-component
    // output.
    Append(declarations_, Op::TypePointer, {outputPointer_, kOutput, shader_.vec4Type});
    Append(declarations_, Op::Variable, {outputPointer_, previousOutput_, kOutput});
    Append(declarations_, Op::Variable, {outputPointer_, currentOutput_, kOutput});
    // A struct member can be chosen only by a constant index, so the position's index becomes a
    // constant here.
    Append(declarations_, Op::Constant, {shader_.intType, positionIndex_, shader_.positionMember});
  }

  // This frame's run comes second, so that every other output ends with this frame's values.
  void WriteEntry() {
    const Id label = NewId(), firstRun = NewId(), secondRun = NewId();
    const Id position = NewId(), previous = NewId(), current = NewId();
    // SPIR-V forbids calling an entry point. The calls below are valid because CopyGlobal gives
    // that role to this function and leaves the old one an ordinary function.
    Append(functions_, Op::Function, {shader_.voidType, entry_, kNoFunctionControl, shader_.entryType});
    Append(functions_, Op::Label, {label});
    Append(functions_, Op::Store, {usePrevious_, true_});
    Append(functions_, Op::FunctionCall, {shader_.voidType, firstRun, shader_.entry});
    Append(functions_, Op::AccessChain, {outputPointer_, position, shader_.positionBlock, positionIndex_});
    // Must be read before the second run, which writes over the position. The pointer itself stays
    // good and serves for the second read.
    Append(functions_, Op::Load, {shader_.vec4Type, previous, position});
    Append(functions_, Op::Store, {previousOutput_, previous});
    Append(functions_, Op::Store, {usePrevious_, false_});
    Append(functions_, Op::FunctionCall, {shader_.voidType, secondRun, shader_.entry});
    Append(functions_, Op::Load, {shader_.vec4Type, current, position});
    Append(functions_, Op::Store, {currentOutput_, current});
    Append(functions_, Op::Return, {});
    Append(functions_, Op::FunctionEnd, {});
  }

  Words Join(std::span<const uint32_t> header) const {
    Words out(header.begin(), header.end());
    // The bound must lie above every id in use, and nextId_ is the first id not handed out.
    out[kIdBoundWord] = nextId_;
    // This is the section order that SPIR-V demands, whatever order the lists were filled in.
    for (const Words* section : {&preamble_, &debug_, &processed_, &annotations_, &declarations_, &functions_}) {
      out.insert(out.end(), section->begin(), section->end());
    }
    return out;
  }

 private:
  Id NewId() { return nextId_++; }

  // Sorts the instructions that stand before the first function. Without it an added name or
  // decoration would end up behind the types, where it is not valid. Types, constants and global
  // variables reach the default case and go to the declarations.
  Words& SectionOf(const Instruction& instruction) {
    switch (instruction.op) {
      case Op::SourceContinued:
      case Op::Source:
      case Op::SourceExtension:
      case Op::Name:
      case Op::MemberName:
      case Op::String: return debug_;
      case Op::ModuleProcessed: return processed_;
      case Op::Decorate:
      case Op::MemberDecorate:
      case Op::DecorationGroup:
      case Op::GroupDecorate:
      case Op::GroupMemberDecorate:
      case Op::DecorateId:
      case Op::DecorateString:
      case Op::MemberDecorateString: return annotations_;
      default: return instruction.IsPreamble() ? preamble_ : declarations_;
    }
  }

  void CopyGlobal(const Instruction& instruction) {
    const bool isMode = instruction.Is(Op::ExecutionMode, 1) || instruction.Is(Op::ExecutionModeId, 1);
    if (instruction.Is(Op::EntryPoint, 2)) {
      // After the execution model and the function id come the name and the interface ids, so the
      // new globals can simply be added at the end.
      Words nameAndInterface(instruction.operands.begin() + 2, instruction.operands.end());
      nameAndInterface.insert(nameAndInterface.end(),
                              {previousConstants_, usePrevious_, previousOutput_, currentOutput_});
      Append(preamble_, Op::EntryPoint, {instruction[0], entry_}, nameAndInterface);
    } else if (isMode && instruction[0] == shader_.entry) {
      // Execution modes must name an entry point, so they move to the new one.
      Append(preamble_, instruction.op, {entry_}, instruction.operands.subspan(1));
    } else {
      Append(SectionOf(instruction), instruction);
    }
  }

  bool CopyCode(const Instruction& instruction) {
    // The operands are the result type, the result id, the base and then the indices. The twin
    // repeats the indices on the other block and stands next to the original, so it is available
    // wherever the original is.
    if (instruction.IsAccessChain() && instruction[2] == shader_.constants) {
      const Id twin = previousChains_[instruction[1]] = NewId();
      Append(functions_, instruction);
      Append(functions_, instruction.op, {instruction[0], twin, previousConstants_}, instruction.operands.subspan(3));
      return true;
    }
    if (instruction.Is(Op::Load, 3) && previousChains_.contains(instruction[2])) {
      LoadEitherFrame(instruction);
      return true;
    }
    Append(functions_, instruction);
    // A pointer passed on in some other way, say to a function call, would be read without regard
    // to the switch, so the rewrite stops. Literal operands are compared as well: one that happens
    // to equal such an id also stops it.
    return std::ranges::none_of(instruction.operands, [&](uint32_t operand) {
      return operand == shader_.constants || previousChains_.contains(operand);
    });
  }

  // Reads both blocks and lets the select keep the load's result id, so later uses need no change.
  // If %9 is loaded through %7, whose twin is %112, and the next free id is 113, then %113 loads
  // %7, %114 loads %112, %115 loads the switch, and %9 selects %114 when it is true, else %113.
  void LoadEitherFrame(const Instruction& load) {
    const Id type = load[0], current = NewId(), previous = NewId(), wanted = NewId();
    const auto memoryAccess = load.operands.subspan(3);
    Append(functions_, Op::Load, {type, current, load[2]}, memoryAccess);
    Append(functions_, Op::Load, {type, previous, previousChains_.at(load[2])}, memoryAccess);
    Append(functions_, Op::Load, {shader_.boolType, wanted, usePrevious_});
    Append(functions_, Op::Select, {type, load[1], wanted, previous, current});
  }

  const Landmarks& shader_;
  // Must stay declared above the ids below: members are initialised in order of declaration, and
  // NewId reads this one.
  Id nextId_;
  // With an id bound of 100, previousBlock_ gets 100 and entry_ gets 111; twins and loads go on
  // from 112.
  const Id previousBlock_ = NewId(), previousPointer_ = NewId(), previousConstants_ = NewId();
  const Id switchPointer_ = NewId(), true_ = NewId(), false_ = NewId(), usePrevious_ = NewId();
  const Id outputPointer_ = NewId(), previousOutput_ = NewId(), currentOutput_ = NewId();
  const Id positionIndex_ = NewId(), entry_ = NewId();

  std::unordered_map<Id, Id> previousChains_;  // From each chain into this frame's constants to its twin.
  Words preamble_, debug_, processed_, annotations_, declarations_, functions_;
};

}  // namespace

std::vector<uint32_t> MakeMotionSpirv(std::span<const uint32_t> words, uint32_t previousLocation,
                                      uint32_t currentLocation) {
  const Module module(words);
  // The version word is read only once the module has passed IsWhole.
  if (!module.IsWhole() || words[kVersionWord] < kOldestVersion) return {};
  const auto shader = FindLandmarks(module);
  if (!shader || WritesLocation(module, previousLocation) || WritesLocation(module, currentLocation)) return {};

  MotionWriter writer(*shader, words[kIdBoundWord]);
  // A failure can come after part of the shader has been copied; the writer is then dropped with
  // all it holds.
  if (!writer.CopyShader(module)) return {};
  writer.DeclarePreviousConstants();
  writer.DeclareSwitch();
  writer.DeclareOutputs(previousLocation, currentLocation);
  writer.WriteEntry();
  return writer.Join(words.first(kHeaderWords));
}

}  // namespace lumabridge
