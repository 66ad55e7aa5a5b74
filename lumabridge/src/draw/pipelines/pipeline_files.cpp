/*
 * Brings the shaders, translations and pipelines of earlier runs back into the two caches and
 * records this run's new ones. OpenStorage comes first: it reads the storage, starts the stored
 * translations and leaves the stored pipelines in a list. EndFrame then works that list down a few
 * at a time, since a pipeline must wait for its translations. Draws report new pipelines in
 * between, and EndFrame writes them out.
 */
#include "lumabridge/src/draw/pipelines/pipeline_files.h"

#include <rex/logging.h>

#include "platform/path.h"

namespace lumabridge {

// The caches outlive this object and hold pointers to its members, so both are cleared before
// those members go.
PipelineFiles::~PipelineFiles() {
  shaders_.SetStorage(nullptr);
  pipelines_.SetDriverCache(nullptr);
}

void PipelineFiles::OpenStorage(Diligent::IRenderDevice* device, const std::filesystem::path& base) {
  const size_t driverCacheSize = driverCache_.Open(device, platform::WithSuffix(base, kDriverCacheSuffix));
  pipelines_.SetDriverCache(driverCache_.Get());

  const std::filesystem::path path = platform::WithSuffix(base, kStorageSuffix);
  StoredRecords records;
  // On failure the driver cache stays attached, while the shader cache gets no storage and no
  // pipelines are queued.
  if (!storage_.Open(path, records)) return;

  RestoredWork work = RestoreWork(records, shaders_, device);
  for (const auto& [shader, modification] : work.translations) {
    // The result and the flag are dropped, because the call is there to get the translation
    // started. PrepareStored asks for it again.
    bool pending = false;
    shaders_.GetTranslation(*shader, modification, pending);
  }
  shaders_.SetStorage(&storage_);
  storedPipelines_ = std::move(work.pipelines);
  storedPipelineCount_ = storedPipelines_.size();
  sinceOpened_ = {};
  rex::LogInfo(
      "[lumabridge] pipeline storage {}: {} shaders, {} translations and {} pipelines from earlier runs; pipeline "
      "cache {} KB",
      platform::ToUtf8(path), records.shaders.size(), records.translations.size(), records.pipelines.size(),
      driverCacheSize >> 10);
}

void PipelineFiles::NoteDrawPipeline(const StoredPipeline& pipeline) {
  storage_.AddPipeline(pipeline);
  driverCache_.NoteNewPipeline();
}

void PipelineFiles::EndFrame() {
  PrepareStored();
  storage_.Flush();
  // Comes after PrepareStored, so that the flag tells whether stored pipelines remain after this
  // frame's share.
  driverCache_.EndFrame(storedPipelines_.empty());
}

void PipelineFiles::PrepareStored() {
  if (storedPipelines_.empty()) return;
  uint32_t created = 0;
  // Pending pipelines are stepped over and cost nothing from the budget. With 200 stored and none
  // pending, four frames create 64, 64, 64 and 8.
  for (size_t next = 0; next < storedPipelines_.size() && created < kStoredPipelinesPerFrame;) {
    const PipelineRequest::Outcome outcome = storedPipelines_[next].TryCreate(shaders_, pipelines_);
    if (outcome.pending) {
      ++next;
      continue;
    }
    // A pipeline that could not be made cost the frame its attempt all the same.
    if (outcome.asked) ++created;
    // The last request takes the finished one's place, so `next` stays put to look at it. Order in
    // the list does not matter.
    storedPipelines_[next] = storedPipelines_.back();
    storedPipelines_.pop_back();
  }
  // The early return at the top keeps later frames from getting here, so the message is logged
  // once, in the frame that empties the list.
  if (!storedPipelines_.empty()) return;
  rex::LogInfo(
      "[lumabridge] pipeline storage: the {} stored pipelines created in {:.0f} ms after the first draw (their "
      "compilation continues on DiligentCore's threads); {} pipelines with the resource signature, {} with their own "
      "layout (D131)",
      storedPipelineCount_, sinceOpened_.Milliseconds(), pipelines_.OnSignatureCount(), pipelines_.OwnLayoutCount());
}

}  // namespace lumabridge
