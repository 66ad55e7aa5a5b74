#include <rex/graphics/flag_changes.h>

#include <atomic>

namespace rex::graphics {
namespace {

std::atomic<uint32_t> flagChanges{0};

}  // namespace

void CountFlagChange() { flagChanges.fetch_add(1, std::memory_order_relaxed); }

uint32_t FlagChangeCount() { return flagChanges.load(std::memory_order_relaxed); }

}  // namespace rex::graphics
