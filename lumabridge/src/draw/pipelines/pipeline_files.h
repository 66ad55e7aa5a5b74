#pragma once

#include <filesystem>
#include <vector>

#include "lumabridge/src/draw/pipelines/driver_cache.h"
#include "lumabridge/src/draw/pipelines/restored_work.h"
#include "lumabridge/src/draw/pipelines/storage.h"
#include "lumabridge/src/draw/stopwatch.h"

namespace lumabridge {

// What the draw path keeps between runs: the pipeline storage, whose pipelines it makes again a few at each frame end,
// and the driver's pipeline cache. Until OpenStorage it keeps nothing. The two caches must outlive it.
class PipelineFiles {
 public:
  static constexpr uint32_t kStoredPipelinesPerFrame = 64;

  PipelineFiles(ShaderCache& shaders, PipelineCache& pipelines) : shaders_(shaders), pipelines_(pipelines) {}
  // Waits for a save in progress.
  ~PipelineFiles();

  // Opens both files at `base` (see StorageBase) and queues the stored translations.
  void OpenStorage(Diligent::IRenderDevice* device, const std::filesystem::path& base);

  // For each pipeline that a draw has just created.
  void NoteDrawPipeline(const StoredPipeline& pipeline);
  void NoteMotionPipeline() { driverCache_.NoteNewPipeline(); }
  void NoteSpecializedPipeline() { driverCache_.NoteNewVariant(); }

  // Re-creates stored pipelines, appends the frame's new records and saves the driver's cache when that is due.
  void EndFrame();

 private:
  void PrepareStored();

  ShaderCache& shaders_;
  PipelineCache& pipelines_;
  PipelineStorage storage_;
  DriverCache driverCache_;

  std::vector<PipelineRequest> storedPipelines_;  // Those still to be created.
  size_t storedPipelineCount_ = 0;
  Stopwatch sinceOpened_;
};

}  // namespace lumabridge
