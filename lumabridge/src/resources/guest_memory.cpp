/*
 * Mirrors the guest's physical memory in one GPU buffer and uploads the pages whose bytes have
 * changed. For each request UploadRanges validates the pages, picks a comparison for each, runs
 * the comparisons, on the check pool if there are many, and uploads the changed pages in runs. A
 * page is judged by the hash of its last upload or, when unwatched, by a CPU copy, and an upload
 * by one way drops the record kept for the other. Uploads and transitions pass through the record
 * queue, so UpdateBuffer may run later and on the record thread.
 */
#include "lumabridge/src/resources/guest_memory.h"

#include <Diligent/device_context.h>
#include <Diligent/render_device.h>
#include <rex/logging.h>
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <ranges>
#include <span>

#include "lumabridge/src/flags.h"
#include "lumabridge/src/record_queue.h"
#include "lumabridge/src/resources/map_ahead.h"

REX_DEFINE_FLAG(bool, lumabridge_map_guest_memory, true, lumabridge::kFlagCategory,
                "Every guest memory page read once on a thread of its own when the draw path starts, so that the "
                "renderer's copies of new data (a screen's textures) do not map each page as they read it (D108)");
REX_DEFINE_FLAG(int32_t, lumabridge_memory_check_threads, -1, lumabridge::kFlagCategory,
                "Threads that compare and copy the guest memory pages a batch of draws needs, with the renderer's "
                "(D150): -1 from the processor's threads (none below 8, up to 3), 0 none");
REX_DEFINE_FLAG(bool, lumabridge_unwatch_rewritten, true, lumabridge::kFlagCategory,
                "Guest memory pages the game rewrites every frame are compared by hash at each use instead of being "
                "watched for writes (D97)");
REX_DEFINE_FLAG(bool, lumabridge_compare_unwatched, true, lumabridge::kFlagCategory,
                "Pages left unwatched (D97) are compared with a copy of what the mirror holds, kept on the CPU, "
                "instead of by hash (D110)");

namespace lumabridge {
namespace {

using PageState = RewriteTracker::State;

// Waking the check threads pays only for this many pages.
constexpr size_t kLeastChecksToShare = 48;
constexpr size_t kChecksPerChunk = 8;

// The pages that the range touches within physical memory.
auto PagesOf(uint32_t address, uint32_t length) {
  // An empty range or one that starts beyond the memory gives no pages. Below, the length is
  // clipped before it is added, so the sum cannot wrap, and the last byte rather than the end
  // picks the last page. Were pages 4096 bytes, address 4000 with length 200 would end at byte
  // 4199 and give pages 0 and 1.
  if (address >= GuestMemory::kSize || length == 0) return std::views::iota(0u, 0u);
  const uint32_t last = address + std::min(length, GuestMemory::kSize - address) - 1;
  return std::views::iota(address >> GuestMemory::kPageShift, (last >> GuestMemory::kPageShift) + 1);
}

uint64_t HashPage(const uint8_t* bytes) { return XXH3_64bits(bytes, GuestMemory::kPageSize); }

// Gathers consecutive pages of one kind, and hands each run to `flush(first, count, kind)`.
template <typename Kind, typename Flush>
class RunGatherer {
 public:
  RunGatherer(Kind kind, Flush flush) : kind_(kind), flush_(flush) {}

  // Pages 5, 6, 7 and 9 of one kind give the runs (5, 3) and (9, 1). A run is flushed only when
  // the next page breaks it, so the user must call Finish after the last page. While the count is
  // 0 Finish does nothing, which makes the initial page and kind harmless.
  void Add(uint32_t page, Kind kind) {
    if (page != first_ + count_ || kind != kind_) Finish();
    if (count_++ == 0) first_ = page;
    kind_ = kind;
  }

  void Finish() {
    if (count_ != 0) flush_(first_, std::exchange(count_, 0), kind_);
  }

 private:
  uint32_t first_ = 0;
  uint32_t count_ = 0;
  Kind kind_;
  Flush flush_;
};

}  // namespace

GuestMemory::GuestMemory(rex::memory::Memory& memory, Diligent::IRenderDevice* device, RecordQueue& recordQueue)
    : SharedMemory(memory),
      device_(device),
      recordQueue_(recordQueue),
      batchStamps_(kPageCount),
      hashes_(kPageCount),
      uploadStamps_(kPageCount) {}

// The watch callback was registered with `this`, so it is taken back before the members go.
GuestMemory::~GuestMemory() { SetGlobalWatch(nullptr, nullptr); }

bool GuestMemory::Initialize() {
  using namespace Diligent;
  InitializeCommon();
  device_->CreateBuffer({.Name = "Lumabridge guest memory",
                         .Size = kSize,
                         .BindFlags = BIND_INDEX_BUFFER | BIND_SHADER_RESOURCE | BIND_UNORDERED_ACCESS,
                         .Mode = BUFFER_MODE_RAW},
                        nullptr, &buffer_);
  if (!buffer_) {
    rex::LogError("[lumabridge] could not create the {} MB guest memory buffer", kSize >> 20);
    return false;
  }

  SetGlobalWatch(OnWatch, this);
  if (REX_FLAG(lumabridge_map_guest_memory)) mappingThread_ = std::jthread(MapAhead, std::span(GuestBytes(0), kSize));
  copy_.Reserve();
  // Without a copy, or with the flag off, unwatched pages are compared by hash.
  compareWithCopy_ = copy_.Exists() && REX_FLAG(lumabridge_compare_unwatched);

  const uint32_t threads =
      CheckPool::ThreadCount(REX_FLAG(lumabridge_memory_check_threads), std::thread::hardware_concurrency());
  checkPool_.emplace(threads);
  rex::LogInfo("[lumabridge] guest memory: {} threads check the pages of a batch of draws with the renderer's (D150)",
               threads);
  return true;
}

void GuestMemory::OnWatch(void* context, uint32_t first, uint32_t last) {
  auto& self = *static_cast<GuestMemory*>(context);
  // Only counts, in relaxed atomics, as no other data depends on their order. A range that begins
  // and ends within one page counts as 1.
  self.watchNotifications_.fetch_add(1, std::memory_order_relaxed);
  self.pagesNotified_.fetch_add(((last - first) >> kPageShift) + 1, std::memory_order_relaxed);
}

bool GuestMemory::UploadRanges(const std::vector<PageRun>& runs) {
  // Watching comes before reading, so that no write falls between the two.
  for (const PageRun& run : runs) Validate(run);
  // Choosing the comparisons changes the batch stamps and the state of the copy, so it stays on
  // this thread. The checks, which may be shared with the pool, then only carry out the choice.
  ListChecks(runs);
  RunChecks();
  UploadChangedPages();
  return true;
}

void GuestMemory::Validate(PageRun run) {
  const uint32_t end = run.first + run.second;
  statistics_.bytesInUse = std::max(statistics_.bytesInUse, uint64_t{end} << kPageShift);

  // MakeRangeValid takes one flag for a whole range, so Marked pages need runs of their own.
  RunGatherer watched(PageState::Watched, [this](uint32_t first, uint32_t count, PageState state) {
    MakeRangeValid(first << kPageShift, count << kPageShift, state == PageState::Marked);
    ++statistics_.validatedRuns;
    statistics_.validatedPages += count;
  });
  for (uint32_t page = run.first; page < end; ++page) {
    // NoteRequest may move the page to another state, so the old one is read first.
    const bool wasUnwatched = rewrites_.StateOf(page) == PageState::Unwatched;
    const PageState state = rewrites_.NoteRequest(page, textureRequestDepth_ > 0);
    // Left not valid, the page comes back here at each request.
    if (state == PageState::Unwatched) continue;
    if (wasUnwatched) {
      // The page is no longer unwatched: its copy goes, and it is invalidated before it joins a
      // run, so that MakeRangeValid takes it up afresh.
      copy_.Forget(page);
      InvalidateRange(page << kPageShift, kPageSize);
    }
    watched.Add(page, state);
  }
  watched.Finish();
}

void GuestMemory::ListChecks(const std::vector<PageRun>& runs) {
  checks_.clear();
  for (const auto& [first, count] : runs) {
    for (uint32_t page = first; page < first + count; ++page) checks_.push_back({page, ComparisonFor(page)});
  }
  if (copy_.Exists()) return;
  // The copy may have been lost on the way.
  for (PageCheck& check : checks_) {
    if (check.comparison == Comparison::WithCopy) check.comparison = Comparison::ByHash;
  }
}

GuestMemory::Comparison GuestMemory::ComparisonFor(uint32_t page) {
  if (rewrites_.StateOf(page) != PageState::Unwatched) return Comparison::ByHash;
  // In an open batch an unwatched page is compared once: the first request stores the batch's id
  // as its stamp, and a second one finds that id and gets None. UploadIfChanged sets the stamp to
  // 0 to have the page compared again.
  if (batchOpen_ && std::exchange(batchStamps_[page], batchId_) == batchId_) return Comparison::None;
  // After a failed Commit this stays false, and the short circuit spares the following pages the
  // attempt, until EndFrame sets it anew.
  compareWithCopy_ = compareWithCopy_ && copy_.Commit(page);
  return compareWithCopy_ ? Comparison::WithCopy : Comparison::ByHash;
}

void GuestMemory::RunChecks() {
  const auto run = [this](size_t begin, size_t end) {
    for (PageCheck& check : std::span(checks_).subspan(begin, end - begin)) {
      const uint8_t* bytes = GuestBytes(check.page << kPageShift);
      if (check.comparison == Comparison::WithCopy) {
        check.unchanged = copy_.CompareAndUpdate(check.page, bytes);
      } else if (check.comparison == Comparison::ByHash) {
        // A stored 0 means that no hash is known, so the page counts as changed. A page that
        // really hashes to 0 is merely uploaded again.
        check.unchanged = hashes_[check.page] != 0 && hashes_[check.page] == HashPage(bytes);
      }
    }
  };
  if (checks_.size() < kLeastChecksToShare) return run(0, checks_.size());
  // The lambda becomes a temporary Job that lives until this call returns. That is long enough,
  // because Run waits for every thread that uses it.
  checkPool_->Run(checks_.size(), kChecksPerChunk, run);
}

void GuestMemory::UploadChangedPages() {
  // The kind splits the runs because the two kinds are uploaded from different memory: the CPU
  // copy or the guest's own pages.
  RunGatherer changed(Comparison::ByHash, [this](uint32_t first, uint32_t count, Comparison comparison) {
    comparison == Comparison::WithCopy ? UploadFromCopy(first, count) : UploadFromGuest(first, count);
  });
  for (const PageCheck& check : checks_) {
    if (NoteResult(check)) changed.Add(check.page, check.comparison);
  }
  changed.Finish();
}

// True when the page has to be uploaded.
bool GuestMemory::NoteResult(const PageCheck& check) {
  // RunChecks sets no result for these pages, so `unchanged` must not be read. They were already
  // compared earlier in this batch.
  if (check.comparison == Comparison::None) return false;
  if (rewrites_.StateOf(check.page) == PageState::Unwatched) {
    uploadStatistics_.comparedBytes += kPageSize;
    if (rewrites_.NoteComparison(check.page, check.unchanged) != PageState::Unwatched) copy_.Forget(check.page);
  }
  if (check.unchanged) uploadStatistics_.unchangedBytes += kPageSize;
  return !check.unchanged;
}

void GuestMemory::UploadFromGuest(uint32_t firstPage, uint32_t count) {
  // The game may be writing: the hashes have to be those of the very bytes uploaded.
  const uint8_t* bytes = GuestBytes(firstPage << kPageShift);
  scratch_.assign(bytes, bytes + (count << kPageShift));
  for (uint32_t i = 0; i < count; ++i) {
    hashes_[firstPage + i] = HashPage(&scratch_[i << kPageShift]);
    copy_.Forget(firstPage + i);
  }
  Upload(firstPage << kPageShift, count << kPageShift, scratch_.data());
}

void GuestMemory::UploadFromCopy(uint32_t firstPage, uint32_t count) {
  for (uint32_t page = firstPage; page < firstPage + count; ++page) {
    // The bytes go up without being hashed, so the old hash no longer describes the buffer; 0
    // forces an upload if the page is next compared by hash.
    hashes_[page] = 0;
    copy_.MarkUploaded(page);
  }
  // One pointer serves the whole run, so the pages of the copy must lie next to each other in
  // memory.
  Upload(firstPage << kPageShift, count << kPageShift, copy_.Bytes(firstPage));
}

bool GuestMemory::UploadIfChanged(uint32_t address, const void* data, uint32_t length) {
  // The comparison is with the guest's memory, not with the buffer. Contains comes before memcmp,
  // which would otherwise read outside the guest's memory.
  if (length == 0 || !Contains(address, length) || std::memcmp(GuestBytes(address), data, length) == 0) return false;
  Upload(address, length, data);
  // The buffer now holds `data` where the guest's memory holds something else. Dropping the hash,
  // the copy and the stamp, and invalidating the range, makes the next request look at these pages
  // again.
  for (const uint32_t page : PagesOf(address, length)) {
    hashes_[page] = 0;
    copy_.Forget(page);
    batchStamps_[page] = 0;
  }
  InvalidateRange(address, length);
  return true;
}

void GuestMemory::Upload(uint32_t offset, uint32_t length, const void* data) {
  // A recorded upload runs after this call has returned, when the source, such as scratch_, may
  // hold other bytes, so it takes a copy along. Run at once, it can read `data` directly.
  if (recordQueue_.Recording()) data = recordQueue_.CopyData(data, length);
  recordQueue_.Run([=, this](Diligent::IDeviceContext* context) { UpdateBuffer(context, offset, length, data); });
  ++uploadCount_;
  ++uploadStatistics_.uploads;
  uploadStatistics_.uploadedBytes += length;
  // The upload leaves the buffer a copy destination, so it needs another Transition before draws
  // read it.
  transitionDone_ = false;
}

void GuestMemory::UpdateBuffer(Diligent::IDeviceContext* context, uint32_t offset, uint32_t length, const void* data) {
  using namespace Diligent;
  // Copies into different pages need no barrier between them (D149).
  const auto pages = PagesOf(offset, length);
  // A barrier is needed when the buffer is in another state, or when a page was already written
  // since the last barrier. Say the epoch is 4 and the buffer was being read: an upload to page 1
  // raises it to 5 and stamps the page, one to page 2 then passes without a barrier, and a second
  // one to page 1 finds stamp 5 and raises the epoch to 6.
  const bool needsBarrier =
      buffer_->GetState() != RESOURCE_STATE_COPY_DEST ||
      std::ranges::any_of(pages, [this](uint32_t page) { return uploadStamps_[page] == uploadEpoch_; });
  if (needsBarrier) {
    ++uploadEpoch_;
  } else {
    // Atomic because this may run on the record thread while the filling thread collects the
    // statistics.
    uploadsWithoutTransition_.fetch_add(1, std::memory_order_relaxed);
  }
  for (const uint32_t page : pages) uploadStamps_[page] = uploadEpoch_;
  context->UpdateBuffer(buffer_, offset, length, data,
                        needsBarrier ? RESOURCE_STATE_TRANSITION_MODE_TRANSITION : RESOURCE_STATE_TRANSITION_MODE_NONE);
}

void GuestMemory::Transition() {
  using namespace Diligent;
  // Issued through the queue, so it takes effect after the uploads issued before it. Both read
  // states are set together, so index fetches and shader reads need no transition between them.
  recordQueue_.Run([this](IDeviceContext* context) {
    const StateTransitionDesc transition{buffer_, RESOURCE_STATE_INDEX_BUFFER | RESOURCE_STATE_SHADER_RESOURCE};
    context->TransitionResourceStates(1, &transition);
  });
  transitionDone_ = true;
}

void GuestMemory::WatchRange(uint32_t address, uint32_t length) {
  for (const uint32_t page : PagesOf(address, length)) {
    rewrites_.MarkResolved(page);
    copy_.Forget(page);
  }
  // The contents come from the GPU, so the range becomes valid here without an upload, and the
  // copy of the guest's bytes was dropped above because it no longer describes the buffer.
  MakeRangeValid(address, length, /*writtenByGpu=*/true);
}

void GuestMemory::ReleaseRange(uint32_t address, uint32_t length) {
  // Only the tracker's mark goes; the buffer and the validity of the pages stay as they are.
  for (const uint32_t page : PagesOf(address, length)) rewrites_.UnmarkResolved(page);
}

void GuestMemory::EndFrame() {
  rewrites_.EndFrame(std::chrono::steady_clock::now(), REX_FLAG(lumabridge_unwatch_rewritten));
  // Gives the copy another chance each frame after a failed Commit, provided that it still exists,
  // and picks up a change of the flag.
  compareWithCopy_ = copy_.Exists() && REX_FLAG(lumabridge_compare_unwatched);
}

UploadStatistics GuestMemory::TakeUploadStatistics() {
  // UpdateBuffer may be counting on another thread, so the value is read and cleared in one step,
  // and no increment is lost between the two.
  uploadStatistics_.uploadsWithoutTransition = uploadsWithoutTransition_.exchange(0, std::memory_order_relaxed);
  return std::exchange(uploadStatistics_, {});
}

GuestMemoryStatistics GuestMemory::TakeStatistics() {
  statistics_.watchNotifications = watchNotifications_.exchange(0, std::memory_order_relaxed);
  statistics_.pagesNotified = pagesNotified_.exchange(0, std::memory_order_relaxed);
  // bytesInUse is a high-water mark and carries over, while the other counts start again from
  // their defaults.
  return std::exchange(statistics_, {.bytesInUse = statistics_.bytesInUse});
}

}  // namespace lumabridge
