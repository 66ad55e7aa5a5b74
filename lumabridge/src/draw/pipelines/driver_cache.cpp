/*
 * Keeps the driver's compiled pipelines in a file between runs and decides when to write them.
 * Open loads the file, notes of new pipelines raise a count, and EndFrame, called once a frame,
 * starts a save when one is due. The save thread reports back through two atomic flags.
 */
#include "lumabridge/src/draw/pipelines/driver_cache.h"

#include <Diligent/render_device.h>
#include <rex/logging.h>

#include "base/whole_file.h"
#include "lumabridge/src/draw/stopwatch.h"

namespace lumabridge {

using namespace Diligent;

RefCntAutoPtr<IPipelineStateCache> CreateDriverCache(IRenderDevice* device, base::ByteSpan data) {
  RefCntAutoPtr<IPipelineStateCache> cache;
  device->CreatePipelineStateCache(
      {.Name = "Lumabridge pipeline cache", .pCacheData = data.data(), .CacheDataSize = data.size()}, &cache);
  return cache;
}

std::optional<size_t> WriteDriverCache(IPipelineStateCache& cache, const std::filesystem::path& path) {
  RefCntAutoPtr<IDataBlob> blob;
  cache.GetData(&blob);
  if (!blob) return std::nullopt;
  const base::ByteSpan data(static_cast<const uint8_t*>(blob->GetConstDataPtr()), blob->GetSize());
  if (!base::WriteWholeFile(path, data)) return std::nullopt;
  return data.size();
}

size_t DriverCache::Open(IRenderDevice* device, const std::filesystem::path& path) {
  const base::Bytes data = base::ReadWholeFile(path).ValueOr({});
  path_ = path;
  cache_ = CreateDriverCache(device, data);
  return data.size();
}

void DriverCache::NoteNewPipeline() {
  ++newPipelines_;
  quietFrames_ = 0;
}

// The first save needs only 600 quiet frames, since framesSinceSave_ starts at 18000. After it, a
// pipeline made at frame 100 is quiet by frame 700 but waits for frame 18000.
void DriverCache::EndFrame(bool maySave) {
  ++framesSinceSave_;
  // The save had already zeroed the count, so at least one is put back. The retry waits for quiet
  // again but not for the spacing.
  if (saveFailed_.exchange(false)) {
    newPipelines_ = std::max(newPipelines_, 1u);
    quietFrames_ = 0;
    framesSinceSave_ = kFramesBetweenSaves;
  }
  if (newPipelines_ == 0) return;
  if (++quietFrames_ >= kQuietFramesBeforeSave && framesSinceSave_ >= kFramesBetweenSaves && maySave) {
    SavePipelineCache();
    framesSinceSave_ = 0;
  }
}

void DriverCache::SavePipelineCache() {
  if (!cache_ || saving_.exchange(true)) return;
  // Assigning joins the last thread, which has cleared saving_ and so is about to end.
  saveThread_ = std::jthread([this, count = std::exchange(newPipelines_, 0)] {
    const Stopwatch stopwatch;
    const std::optional<size_t> size = WriteDriverCache(*cache_, path_);
    saveFailed_ = !size;
    saving_ = false;
    if (size) {
      rex::LogInfo("[lumabridge] pipeline cache saved: {} KB, {} new pipelines, in {:.0f} ms on its own thread",
                   *size >> 10, count, stopwatch.Milliseconds());
    }
  });
}

}  // namespace lumabridge
