// The records that the pipeline storage and the pipeline list keep between runs, and the forms that both files share.
#pragma once

#include <rex/graphics/xenos.h>

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "base/byte_reader.h"
#include "base/hash_mix.h"
#include "lumabridge/src/draw/pipelines/description.h"

namespace lumabridge {

using rex::graphics::xenos::ShaderType;

inline constexpr uint32_t kStorageVersion = 2;

enum class RecordTag : uint8_t { Shader = 'S', Translation = 'T', Pipeline = 'P' };

[[nodiscard]] const char* ShaderTypeName(ShaderType type);
// Of microcode as it lies in guest memory.
[[nodiscard]] uint64_t ProgramHash(std::span<const uint32_t> microcode);

// Each record has a 64-bit key, by which it is kept once.
[[nodiscard]] constexpr uint64_t ShaderKey(ShaderType type, uint64_t hash) {
  return (static_cast<uint64_t>(type) + 1) * base::kGoldenRatio64 ^ hash;
}

struct StoredShader {
  ShaderType type{};
  uint64_t hash = 0;
  std::vector<uint32_t> microcode;  // Big-endian words.

  [[nodiscard]] uint64_t Key() const { return ShaderKey(type, hash); }
  bool operator==(const StoredShader&) const = default;
};

struct StoredTranslation {
  ShaderType type{};
  uint64_t shaderHash = 0;
  uint64_t modification = 0;

  [[nodiscard]] uint64_t Key() const;
  [[nodiscard]] bool HasShadersAmong(const std::unordered_set<uint64_t>& shaderKeys) const;
  bool operator==(const StoredTranslation&) const = default;
};

// Stored as it lies in memory, but without the description's two host shaders.
struct StoredPipeline {
  uint64_t vertexHash = 0;
  uint64_t vertexModification = 0;
  uint64_t pixelHash = 0;  // 0: no pixel shader.
  uint64_t pixelModification = 0;
  PipelineDescription description;

  [[nodiscard]] uint64_t Key() const;
  [[nodiscard]] bool HasShadersAmong(const std::unordered_set<uint64_t>& shaderKeys) const;
  bool operator==(const StoredPipeline&) const = default;
};
static_assert(sizeof(StoredPipeline) == 128);

struct StoredRecords {
  std::vector<StoredShader> shaders;
  std::vector<StoredTranslation> translations;
  std::vector<StoredPipeline> pipelines;

  bool operator==(const StoredRecords&) const = default;
};

// These write a record with its tag, and read one after its tag.
void AppendRecord(base::Bytes& bytes, const StoredTranslation& translation);
void AppendRecord(base::Bytes& bytes, const StoredPipeline& pipeline);
[[nodiscard]] StoredTranslation ReadTranslation(base::ByteReader& reader);
[[nodiscard]] StoredPipeline ReadPipeline(base::ByteReader& reader);

// A shader type is one byte in a file, where it may have any value.
void AppendShaderType(base::Bytes& bytes, ShaderType type);
[[nodiscard]] ShaderType ReadShaderType(base::ByteReader& reader);

// Whole words, as their bytes lie.
[[nodiscard]] std::vector<uint32_t> ToWords(base::ByteSpan bytes);

}  // namespace lumabridge
