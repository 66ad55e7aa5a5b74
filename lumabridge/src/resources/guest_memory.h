#pragma once

#include <Diligent/buffer.h>
#include <rex/graphics/shared_memory.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "lumabridge/src/resources/check_pool.h"
#include "lumabridge/src/resources/page_copy.h"
#include "lumabridge/src/resources/rewrite_tracker.h"

namespace lumabridge {

class RecordQueue;

// Counted since they were last taken.
struct UploadStatistics {
  uint32_t uploads = 0;
  uint64_t uploadsWithoutTransition = 0;  // (D149)
  uint64_t uploadedBytes = 0;
  uint64_t unchangedBytes = 0;  // Requested again, but not copied.
  uint64_t comparedBytes = 0;   // Of unwatched pages (D97).
};

// Counted since they were last taken, except the last.
struct GuestMemoryStatistics {
  uint64_t watchNotifications = 0;
  uint64_t pagesNotified = 0;
  uint64_t validatedRuns = 0;
  uint64_t validatedPages = 0;
  uint64_t bytesInUse = 0;  // Up to the end of the highest page ever uploaded.
};

// The mirror of the guest's physical memory in one GPU buffer, where an address is its own offset. RequestRange and
// RequestRanges bring parts of it up to date, copying only the pages whose bytes changed.
//
// For the thread that executes commands. Sync the record stage before destroying it.
class GuestMemory final : public rex::graphics::SharedMemory {
 public:
  // Pages requested while one is open hold a texture, and stay watched.
  class TextureRequest {
   public:
    explicit TextureRequest(GuestMemory& memory) : depth_(memory.textureRequestDepth_) { ++depth_; }
    ~TextureRequest() { --depth_; }
    TextureRequest(const TextureRequest&) = delete;
    TextureRequest& operator=(const TextureRequest&) = delete;

   private:
    int32_t& depth_;
  };

  GuestMemory(rex::memory::Memory& memory, Diligent::IRenderDevice* device, RecordQueue& recordQueue);
  ~GuestMemory() override;

  // False, with a logged error, when the buffer cannot be made.
  [[nodiscard]] bool Initialize();

  [[nodiscard]] Diligent::IBuffer* Buffer() const { return buffer_; }
  // What translated shaders know as XeSharedMemory.
  [[nodiscard]] Diligent::IBufferView* View() const {
    return buffer_->GetDefaultView(Diligent::BUFFER_VIEW_SHADER_RESOURCE);
  }

  // Within a batch of draws, an unwatched page is compared only at its first request (D98).
  void BeginBatch() {
    ++batchId_;
    batchOpen_ = true;
  }
  void EndBatch() { batchOpen_ = false; }

  // Writes a draw's captured bytes into the mirror when guest memory no longer holds them; true when it wrote. The next
  // request of those pages puts guest memory's bytes back.
  bool UploadIfChanged(uint32_t address, const void* data, uint32_t length);
  // Makes the buffer readable by draws and compute passes; does nothing unless something was uploaded.
  void TransitionForDraw() {
    if (!transitionDone_) Transition();
  }

  // Keeps the pages that a resolve stands for watched, until they are released.
  void WatchRange(uint32_t address, uint32_t length);
  void ReleaseRange(uint32_t address, uint32_t length);

  void EndFrame();

  // Since the start.
  [[nodiscard]] uint64_t UploadCount() const { return uploadCount_; }
  [[nodiscard]] uint32_t UnwatchedPages() const { return rewrites_.UnwatchedPages(); }
  [[nodiscard]] uint64_t CpuCopyBytes() const { return copy_.CommittedBytes(); }
  [[nodiscard]] UploadStatistics TakeUploadStatistics();
  [[nodiscard]] GuestMemoryStatistics TakeStatistics();

 private:
  enum class Comparison : uint8_t { None, WithCopy, ByHash };

  struct PageCheck {
    uint32_t page;
    Comparison comparison;
    bool unchanged = false;
  };

  static void OnWatch(void* context, uint32_t first, uint32_t last);

  bool UploadRanges(const std::vector<PageRun>& runs) override;
  void Validate(PageRun run);
  void ListChecks(const std::vector<PageRun>& runs);
  [[nodiscard]] Comparison ComparisonFor(uint32_t page);
  void RunChecks();
  void UploadChangedPages();
  [[nodiscard]] bool NoteResult(const PageCheck& check);
  void UploadFromGuest(uint32_t firstPage, uint32_t count);
  void UploadFromCopy(uint32_t firstPage, uint32_t count);
  void Upload(uint32_t offset, uint32_t length, const void* data);
  void UpdateBuffer(Diligent::IDeviceContext* context, uint32_t offset, uint32_t length, const void* data);
  void Transition();

  Diligent::IRenderDevice* const device_;
  RecordQueue& recordQueue_;
  Diligent::RefCntAutoPtr<Diligent::IBuffer> buffer_;
  bool transitionDone_ = false;

  RewriteTracker rewrites_{kPageCount};
  int32_t textureRequestDepth_ = 0;
  std::vector<uint32_t> batchStamps_;  // By page: the batch in which it was last compared.
  uint32_t batchId_ = 0;
  bool batchOpen_ = false;

  // What the mirror holds of a page is known by its hash (0 is none), or by the copy.
  std::vector<uint64_t> hashes_;
  PageCopy copy_;
  bool compareWithCopy_ = false;
  std::vector<PageCheck> checks_;
  std::optional<CheckPool> checkPool_;
  std::vector<uint8_t> scratch_;

  // These belong to the thread that runs recorded operations. A page stamped with the epoch was written since the
  // buffer's last barrier.
  std::vector<uint32_t> uploadStamps_;
  uint32_t uploadEpoch_ = 1;

  uint64_t uploadCount_ = 0;
  UploadStatistics uploadStatistics_;
  GuestMemoryStatistics statistics_;
  std::atomic<uint64_t> uploadsWithoutTransition_ = 0;
  std::atomic<uint64_t> watchNotifications_ = 0;
  std::atomic<uint64_t> pagesNotified_ = 0;

  std::jthread mappingThread_;
};

}  // namespace lumabridge
