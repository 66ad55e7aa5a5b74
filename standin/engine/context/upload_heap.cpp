/*
 * Hands out space from a current page, one request after another. A full page is filed under the
 * next fence value and reused once the GPU has completed it; FinishFrame frees completed pages
 * above the number kept.
 */
#include "standin/engine/context/upload_heap.h"

#include "standin/engine/resources/texture.h"

namespace Diligent::vulkan {
namespace {

constexpr uint64_t kPageSize = 4 << 20;
constexpr size_t kPagesKept = 16;

}  // namespace

Owned<BufferMemory> UploadHeap::MakePage(uint64_t size) {
  return {gpu_, gpu_.allocator.MakeBuffer("upload page", size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, MemoryUse::CpuWrites)};
}

std::optional<UploadHeap::Space> UploadHeap::Allocate(uint64_t size) {
  if (size > kPageSize) {
    // Retired at once, which keeps it until the commands being recorded have run.
    const Owned<BufferMemory> single = MakePage(size);
    return single ? std::optional(Space{single->buffer, 0, single->mapped}) : std::nullopt;
  }
  if (!page_ || size > kPageSize - used_) {
    if (page_) fullPages_.Push(gpu_.queue.GetNextFenceValue(), std::move(page_));
    std::optional<Owned<BufferMemory>> recycled = fullPages_.Pop(gpu_.queue.KnownCompleted());
    page_ = recycled ? std::move(*recycled) : MakePage(kPageSize);
    if (!page_) return std::nullopt;
    // A recycled page was counted when it was made.
    if (!recycled) ++pageCount_;
    used_ = 0;
  }
  // The page size must be a multiple of the alignment, or used_ could pass it and the subtraction
  // above would wrap.
  const uint64_t offset = std::exchange(used_, used_ + AlignUp(size, kTexelCopyAlignment));
  return Space{page_->buffer, offset, page_->mapped + offset};
}

void UploadHeap::FinishFrame() {
  while (pageCount_ > kPagesKept && fullPages_.Pop(gpu_.queue.KnownCompleted())) --pageCount_;
}

}  // namespace Diligent::vulkan
