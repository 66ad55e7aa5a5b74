// A pipeline list carries stored pipelines to other players without any of the game's code: each shader is the key of
// one of the game's own programs, and the fields in which it differs from that.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "lumabridge/src/draw/pipelines/stored_records.h"
#include "lumabridge/src/tools/pipeline_list/game_shaders.h"
#include "lumabridge/src/tools/pipeline_list/shader_patches.h"

namespace lumabridge {

struct ListedShader {
  ShaderType type{};
  uint32_t wordCount = 0;
  uint64_t hash = 0;     // Of the program as it was drawn with.
  uint64_t gameKey = 0;  // Of the last `wordCount` words of the game's program.
  std::vector<ShaderPatch> patches;

  bool operator==(const ListedShader&) const = default;
};

struct PipelineList {
  uint32_t id = 0;  // The title's.
  std::vector<ListedShader> shaders;
  std::vector<StoredTranslation> translations;
  std::vector<StoredPipeline> pipelines;

  bool operator==(const PipelineList&) const = default;
};

struct MakeListCounts {
  uint32_t storages = 0;
  uint32_t shaders = 0;
  uint32_t pixelShadersFound = 0;
  uint32_t vertexShadersFound = 0;
  uint32_t withLinkedExports = 0;
  uint32_t shadersLeftOut = 0;
  uint32_t patchedBeyondLayout = 0;  // Among those left out.
  uint32_t translations = 0;
  uint32_t pipelines = 0;
  uint32_t translationsLeftOut = 0;
  uint32_t pipelinesLeftOut = 0;
};

struct ApplyListCounts {
  uint32_t rebuilt = 0;
  uint32_t notFound = 0;
  uint32_t withAnotherHash = 0;
  uint32_t translations = 0;
  uint32_t pipelines = 0;
};

// Merges the pipeline storages, leaving out what needs a shader that the game's files lack. False, with an error logged
// and the list empty, when an input cannot be read.
[[nodiscard]] bool MakePipelineList(GameShaders& index, uint32_t id, std::span<const std::filesystem::path> inputs,
                                    PipelineList& list, MakeListCounts& counts);

// Appends the shaders that rebuild to their hash, and the translations and pipelines that need no others.
void ApplyPipelineList(const PipelineList& list, GameShaders& index, StoredRecords& records, ApplyListCounts& counts);

[[nodiscard]] bool WritePipelineList(const PipelineList& list, const std::filesystem::path& path);
// Appends to the list. A record cut short at the file's end is dropped without a failure.
[[nodiscard]] bool ReadPipelineList(PipelineList& list, const std::filesystem::path& path, std::string& reason);

}  // namespace lumabridge
