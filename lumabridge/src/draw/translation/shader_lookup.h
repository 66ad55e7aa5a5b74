#pragma once

#include <array>
#include <cstdint>

#include "lumabridge/src/draw/shaders/shader_cache.h"

namespace lumabridge {

struct CapturedProgram;

// Two direct-mapped tables in front of the shader cache, which spare a draw its maps. They hold only what is ready, and
// an entry lasts until another key takes its place.
class ShaderLookup {
 public:
  using Shader = ShaderCache::Shader;
  using ShaderType = ShaderCache::ShaderType;

  explicit ShaderLookup(ShaderCache& cache) : cache_(cache) {}

  // Null for a program that cannot be analysed; the first time, the log says where it came from.
  [[nodiscard]] Shader* GetShader(ShaderType type, const CapturedProgram& program);
  // Null unless a draw has asked for it, or the storage had it.
  [[nodiscard]] const Shader* FindShader(ShaderType type, uint64_t hash);
  // As ShaderCache::GetTranslation.
  [[nodiscard]] Diligent::IShader* GetTranslation(Shader& shader, uint64_t modification, bool& pending);

 private:
  struct ShaderSlot {
    uint64_t hash = 0;
    ShaderType type{};
    Shader* shader = nullptr;

    [[nodiscard]] bool Holds(ShaderType wantedType, uint64_t wantedHash) const {
      return shader && hash == wantedHash && type == wantedType;
    }
  };

  struct TranslationSlot {
    const Shader* shader = nullptr;
    uint64_t modification = 0;
    Diligent::IShader* translation = nullptr;
  };

  [[nodiscard]] ShaderSlot& SlotFor(ShaderType type, uint64_t hash) {
    return shaderSlots_[(hash + static_cast<uint32_t>(type)) % shaderSlots_.size()];
  }

  ShaderCache& cache_;
  std::array<ShaderSlot, 256> shaderSlots_;
  std::array<TranslationSlot, 1024> translationCache_;
};

}  // namespace lumabridge
