/*
 * Adds or replaces debug names in a SPIR-V module, in two separate ways. PatchSpirv returns a copy
 * with names for the variables that given rules match, put in right behind the preamble.
 * NameSpirvResources works out the names from the bindings of one set and rebuilds the module in
 * place, checking everything before it writes. Names define no ids, so neither has to touch the id
 * bound.
 */
#include "lumabridge/src/draw/spirv/naming.h"

#include <algorithm>
#include <map>
#include <optional>

#include "lumabridge/src/draw/spirv/module.h"

namespace lumabridge {
namespace {

using namespace spirv;

constexpr uint32_t kSourceLanguageUnknown = 0;

bool Matches(const Module& module, const Variable& variable, const SpirvRename& rename) {
  // Push constants have no set or binding to compare, so the storage class decides and the rule's
  // numbers are ignored.
  if (rename.kind == SpirvRename::Kind::PushConstants) return variable.storageClass == kPushConstant;
  return module.Decoration(variable.id, kDescriptorSet) == static_cast<uint32_t>(rename.set) &&
         module.Decoration(variable.id, kBinding) == static_cast<uint32_t>(rename.binding);
}

struct Resource {
  Id variable;
  uint32_t binding;
};

struct SetResources {
  std::vector<Resource> textures;
  std::vector<Resource> samplers;
};

// Nothing when the set holds anything but textures and samplers.
std::optional<SetResources> CollectResources(const Module& module, uint32_t set) {
  SetResources resources;
  for (const Variable& variable : module.Variables()) {
    const auto binding = module.Decoration(variable.id, kBinding);
    const Id pointee = module.Pointee(variable.type);
    // Variables of other sets are passed over before their type is looked at, so those sets may
    // hold anything.
    if (module.Decoration(variable.id, kDescriptorSet) != set || !binding || pointee == 0) continue;
    const Instruction* type = module.Type(pointee);
    // An array of textures or a combined image sampler has another type opcode and so rejects the
    // whole set.
    if (!type || (type->op != Op::TypeImage && type->op != Op::TypeSampler)) return std::nullopt;
    (type->op == Op::TypeImage ? resources.textures : resources.samplers).push_back({variable.id, *binding});
  }
  return resources;
}

// False when a binding lies outside the run that starts at `firstBinding`.
bool NameByPlace(std::span<const Resource> resources, size_t firstBinding, const std::string& prefix,
                 std::map<Id, std::string>& names) {
  for (const auto& [variable, binding] : resources) {
    // The run is as long as the list. With three textures the two samplers start at 3: bindings 3
    // and 4 become s0 and s1, while 5 is refused.
    if (binding < firstBinding || binding >= firstBinding + resources.size()) return false;
    names[variable] = prefix + std::to_string(binding - firstBinding);
  }
  return true;
}

Words WithNames(std::span<const uint32_t> words, const Module& module, const std::map<Id, std::string>& names) {
  // Variables that have no OpName yet. Theirs are inserted before the first name, while existing
  // names are replaced where they stand.
  auto unnamed = names;
  for (const Instruction& instruction : module.Instructions()) {
    if (instruction.Is(Op::Name, 2)) unnamed.erase(instruction[0]);
  }

  Words out(words.begin(), words.begin() + kHeaderWords);
  const Instruction* firstName = module.First(Op::Name);
  for (const Instruction& instruction : module.Instructions()) {
    // Compares addresses, so the loop must go over the module's own instructions by reference.
    // NameSpirvResources has made sure that a first name exists.
    if (&instruction == firstName) {
      for (const auto& [variable, name] : unnamed) AppendOpName(out, variable, name);
    }
    if (instruction.Is(Op::Name, 2) && names.contains(instruction[0])) {
      AppendOpName(out, instruction[0], names.at(instruction[0]));
    } else {
      Append(out, instruction);
    }
  }
  return out;
}

}  // namespace

std::vector<uint32_t> PatchSpirv(std::span<const uint32_t> words, std::span<const SpirvRename> renames) {
  Words out(words.begin(), words.end());
  if (words.size() < kHeaderWords) return out;
  const Module module(words);

  Words added;
  if (!module.First(Op::Source)) Append(added, Op::Source, {kSourceLanguageUnknown, 0});
  for (const SpirvRename& rename : renames) {
    for (const Variable& variable : module.Variables()) {
      if (!Matches(module, variable, rename)) continue;
      AppendOpName(added, variable.id, rename.name);
      if (const Id block = module.Pointee(variable.type)) AppendOpName(added, block, rename.name);
    }
  }

  const auto instructions = module.Instructions();
  const auto afterPreamble = std::ranges::find_if_not(instructions, &Instruction::IsPreamble);
  // A module that is all preamble gets the additions at its end.
  const size_t position = afterPreamble == instructions.end() ? words.size() : afterPreamble->position;
  out.insert(out.begin() + static_cast<ptrdiff_t>(position), added.begin(), added.end());
  return out;
}

bool NameSpirvResources(std::vector<uint32_t>& words, uint32_t set, std::string_view prefix, uint32_t maxTextures,
                        uint32_t maxSamplers) {
  const Module module(words);
  if (!module.IsWhole() || !module.First(Op::Name)) return false;
  const auto resources = CollectResources(module, set);
  if (!resources || resources->textures.size() > maxTextures || resources->samplers.size() > maxSamplers) return false;

  std::map<Id, std::string> names;
  if (!NameByPlace(resources->textures, 0, std::string(prefix) + 't', names) ||
      !NameByPlace(resources->samplers, resources->textures.size(), std::string(prefix) + 's', names)) {
    return false;
  }
  // The new words are complete before the old ones, from which the module was read, are
  // overwritten.
  words = WithNames(words, module, names);
  return true;
}

}  // namespace lumabridge
