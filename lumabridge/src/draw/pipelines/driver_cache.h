#pragma once

#include <Diligent/pipeline_state.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "base/bytes.h"

namespace lumabridge {

// The engine leaves out data that is damaged or is another driver's. Null on failure.
[[nodiscard]] Diligent::RefCntAutoPtr<Diligent::IPipelineStateCache> CreateDriverCache(Diligent::IRenderDevice* device,
                                                                                       base::ByteSpan data);
// Gives the bytes written; after a failure the file is as it was. Any thread.
[[nodiscard]] std::optional<size_t> WriteDriverCache(Diligent::IPipelineStateCache& cache,
                                                     const std::filesystem::path& path);

// The driver's compiled pipelines in a file, saved on a thread of its own once the game has stopped needing new ones.
class DriverCache {
 public:
  static constexpr uint32_t kQuietFramesBeforeSave = 600;
  static constexpr uint32_t kFramesBetweenSaves = 18'000;

  // Gives the size of the data that the file held.
  size_t Open(Diligent::IRenderDevice* device, const std::filesystem::path& path);
  // Null before Open, and when the cache could not be created.
  [[nodiscard]] Diligent::IPipelineStateCache* Get() const { return cache_; }

  // A pipeline that a draw needed puts the save off; a specialized variant is only worth saving.
  void NoteNewPipeline();
  void NoteNewVariant() { ++newPipelines_; }

  // Starts a save when one is due and `maySave`.
  void EndFrame(bool maySave);

 private:
  void SavePipelineCache();

  Diligent::RefCntAutoPtr<Diligent::IPipelineStateCache> cache_;
  std::filesystem::path path_;
  uint32_t newPipelines_ = 0;
  uint32_t quietFrames_ = 0;
  uint32_t framesSinceSave_ = kFramesBetweenSaves;

  std::atomic<bool> saving_ = false;
  std::atomic<bool> saveFailed_ = false;
  std::jthread saveThread_;  // Last, so that a save in progress ends before what it uses.
};

}  // namespace lumabridge
