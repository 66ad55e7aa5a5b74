/*
 * Reads through guest memory once, block by block, so that its pages are mapped ahead of their
 * use, on a thread of lowered priority. It ends early when a stop is requested.
 */
#include "lumabridge/src/resources/map_ahead.h"

#include <rex/logging.h>
#include <rex/memory/guest_access.h>

#include <chrono>
#include <vector>

#include "platform/thread.h"
#include "platform/virtual_memory.h"

namespace lumabridge {

void MapAhead(std::stop_token stop, std::span<const uint8_t> memory) {
  constexpr size_t kBlockSize = 64 << 10;
  platform::SetThreadName("Lumabridge guest memory mapping");
  platform::SetThreadPriority(platform::ThreadPriority::BelowNormal);

  const auto start = std::chrono::steady_clock::now();
  std::vector<uint8_t> buffer(kBlockSize);
  uint32_t pagesWithoutAccess = 0;
  for (size_t block = 0; block < memory.size() && !stop.stop_requested(); block += kBlockSize) {
    // Reads a whole block whatever is left, so the span's size must be a multiple of kBlockSize.
    if (platform::ReadOwnMemory(&memory[block], buffer.data(), kBlockSize)) continue;
    for (size_t page = block; page < block + kBlockSize; page += rex::memory::kPageSize) {
      // After a block fails, one byte of each page tells which pages are unreadable and still
      // touches the others.
      if (!platform::ReadOwnMemory(&memory[page], buffer.data(), 1)) ++pagesWithoutAccess;
    }
  }
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  rex::LogInfo("[lumabridge] guest memory mapped ahead in {:.0f} ms ({} pages without access) (D108)", elapsed.count(),
               pagesWithoutAccess);
}

}  // namespace lumabridge
