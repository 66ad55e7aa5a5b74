#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <unordered_set>

#include "lumabridge/src/draw/pipelines/stored_records.h"

namespace lumabridge {

// A title's files in the cache folder are its storage base with one of these appended.
inline constexpr std::string_view kStorageSuffix = ".pipelines";
inline constexpr std::string_view kDriverCacheSuffix = ".vkcache";

[[nodiscard]] std::filesystem::path StorageBase(const std::filesystem::path& cacheRoot, uint32_t titleId);

// Every shader, translation and pipeline that the game has used, in a file that only grows, so that the next run can
// make them before they are drawn with. One thread at a time.
class PipelineStorage {
 public:
  // Appends the file's records to `records`, and creates or repairs the file. After a failure nothing is stored.
  [[nodiscard]] bool Open(const std::filesystem::path& path, StoredRecords& records);

  // Each queues its record unless it is stored already. What is queued at destruction is lost.
  void AddShader(ShaderType type, uint64_t hash, std::span<const uint32_t> microcode);
  void AddTranslation(const StoredTranslation& translation);
  void AddPipeline(const StoredPipeline& pipeline);

  // Appends what is queued, in one write. False once the storage has stopped storing.
  bool Flush();

 private:
  std::filesystem::path path_;
  bool enabled_ = false;
  base::Bytes pending_;
  std::unordered_set<uint64_t> shaderKeys_;
  std::unordered_set<uint64_t> translationKeys_;
  std::unordered_set<uint64_t> pipelineKeys_;
};

// Appends the file's whole records to `records` and changes nothing. False for a missing file or a bad header.
[[nodiscard]] bool ReadStoredPipelines(const std::filesystem::path& path, StoredRecords& records);

}  // namespace lumabridge
