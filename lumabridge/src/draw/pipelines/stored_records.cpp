/*
 * Defines how records are identified and how they are laid out in bytes. The Append and Read
 * functions are pairs that must agree on the order and width of fields; the tag is written here
 * but read by the caller, who needs it to choose a reader. Keys are hashes of a record's contents
 * and serve to recognize duplicates. Host shader pointers mean nothing in another run, so they are
 * cleared for keys, on writing and on reading.
 */
#include "lumabridge/src/draw/pipelines/stored_records.h"

#include <xxhash.h>

#include <algorithm>

namespace lumabridge {
namespace {

StoredPipeline WithoutHostShaders(StoredPipeline pipeline) {
  pipeline.description.vertexShader = nullptr;
  pipeline.description.pixelShader = nullptr;
  return pipeline;
}

}  // namespace

const char* ShaderTypeName(ShaderType type) { return type == ShaderType::Vertex ? "vertex" : "pixel"; }

uint64_t ProgramHash(std::span<const uint32_t> microcode) {
  return XXH3_64bits(microcode.data(), microcode.size_bytes());
}

uint64_t StoredTranslation::Key() const {
  // Widening the type to 64 bits gives 24 bytes with no padding, so equal fields always give equal
  // hashes.
  const std::array<uint64_t, 3> fields{static_cast<uint64_t>(type), shaderHash, modification};
  return XXH3_64bits(fields.data(), sizeof fields);
}

bool StoredTranslation::HasShadersAmong(const std::unordered_set<uint64_t>& shaderKeys) const {
  return shaderKeys.contains(ShaderKey(type, shaderHash));
}

uint64_t StoredPipeline::Key() const {
  // Without this, the same pipeline would get another key whenever its shader objects had other
  // addresses. The hash covers the whole struct, so equal pipelines must be equal byte for byte.
  const StoredPipeline stored = WithoutHostShaders(*this);
  return XXH3_64bits(&stored, sizeof stored);
}

bool StoredPipeline::HasShadersAmong(const std::unordered_set<uint64_t>& shaderKeys) const {
  // The type is part of the key, so a pixel shader with the same hash does not stand in for the
  // vertex shader. A pixel hash of 0 needs no shader.
  return shaderKeys.contains(ShaderKey(ShaderType::Vertex, vertexHash)) &&
         (pixelHash == 0 || shaderKeys.contains(ShaderKey(ShaderType::Pixel, pixelHash)));
}

void AppendRecord(base::Bytes& bytes, const StoredTranslation& translation) {
  base::AppendLittle(bytes, RecordTag::Translation);
  AppendShaderType(bytes, translation.type);
  base::AppendLittle(bytes, translation.shaderHash);
  base::AppendLittle(bytes, translation.modification);
}

void AppendRecord(base::Bytes& bytes, const StoredPipeline& pipeline) {
  base::AppendLittle(bytes, RecordTag::Pipeline);
  base::AppendLittle(bytes, WithoutHostShaders(pipeline));
}

StoredTranslation ReadTranslation(base::ByteReader& reader) {
  // Braced initializers are evaluated from left to right, so the reads follow the order in which
  // AppendRecord wrote the fields.
  return {.type = ReadShaderType(reader),
          .shaderHash = reader.Little<uint64_t>(),
          .modification = reader.Little<uint64_t>()};
}

// Clears the pointers again, because a file can hold any bytes in their place.
StoredPipeline ReadPipeline(base::ByteReader& reader) { return WithoutHostShaders(reader.Little<StoredPipeline>()); }

void AppendShaderType(base::Bytes& bytes, ShaderType type) { bytes.push_back(static_cast<uint8_t>(type)); }

// The byte is not checked here, so the result may be no valid type. Users of the record must check
// it.
ShaderType ReadShaderType(base::ByteReader& reader) { return static_cast<ShaderType>(reader.Little<uint8_t>()); }

std::vector<uint32_t> ToWords(base::ByteSpan bytes) {
  // Rounds down: 10 bytes give 2 words and the last 2 bytes are dropped.
  std::vector<uint32_t> words(bytes.size() / sizeof(uint32_t));
  // Copied byte by byte, so the source needs no alignment. The file's words are little-endian and
  // are taken over as they are, which relies on a host of the same byte order.
  std::copy_n(bytes.begin(), words.size() * sizeof(uint32_t), reinterpret_cast<uint8_t*>(words.data()));
  return words;
}

}  // namespace lumabridge
