/*
 * Answers a draw's requests for shaders and translations from two small tables, falling back to
 * the shader cache on a miss. Only non-null results are stored, so a failed or pending one is
 * asked of the cache again next time. A program that has just failed also has its origin and
 * leading microcode words logged.
 */
#include "lumabridge/src/draw/translation/shader_lookup.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <rex/logging.h>
#include <rex/memory/guest_access.h>

#include "base/hash_mix.h"
#include "lumabridge/src/capture/program_store.h"
#include "lumabridge/src/draw/pipelines/stored_records.h"

namespace lumabridge {
namespace {

constexpr size_t kMostWordsLogged = 512;

void LogProgramOrigin(ShaderType type, const CapturedProgram& program) {
  std::string words;
  for (const uint32_t& word :
       std::span(program.microcode).first(std::min(program.microcode.size(), kMostWordsLogged))) {
    fmt::format_to(std::back_inserter(words), " {:08X}", rex::LoadBigEndian<uint32_t>(&word));
  }
  rex::LogError("[lumabridge] the {} program came from {} at {:#x} (packet {:#x}) in {}:{}", ShaderTypeName(type),
                program.immediate ? "IM_LOAD_IMMEDIATE" : "IM_LOAD", program.address, program.packetAddress,
                D3DCallName(program.callIndex), words);
}

}  // namespace

ShaderLookup::Shader* ShaderLookup::GetShader(ShaderType type, const CapturedProgram& program) {
  ShaderSlot& slot = SlotFor(type, program.hash);
  if (slot.Holds(type, program.hash)) return slot.shader;

  bool justFailed = false;
  Shader* shader = cache_.Get(type, program.microcode, program.hash, &justFailed);
  if (shader) slot = {program.hash, type, shader};
  if (justFailed) LogProgramOrigin(type, program);
  return shader;
}

// What the cache finds here is not put in the table; only GetShader fills those slots.
const ShaderLookup::Shader* ShaderLookup::FindShader(ShaderType type, uint64_t hash) {
  const ShaderSlot& slot = SlotFor(type, hash);
  return slot.Holds(type, hash) ? slot.shader : cache_.Find(type, hash);
}

Diligent::IShader* ShaderLookup::GetTranslation(Shader& shader, uint64_t modification, bool& pending) {
  const uint64_t key = reinterpret_cast<uintptr_t>(&shader) ^ (modification * base::kGoldenRatio64);
  // The modulo keeps only the low 10 bits of the key, so higher bits are folded into them first.
  // Different keys can still share a slot, which is why shader and modification are both compared
  // below.
  TranslationSlot& slot = translationCache_[((key >> 29) ^ key) % translationCache_.size()];
  pending = false;
  if (slot.shader == &shader && slot.modification == modification) return slot.translation;

  Diligent::IShader* translation = cache_.GetTranslation(shader, modification, pending);
  if (translation) slot = {&shader, modification, translation};
  return translation;
}

}  // namespace lumabridge
