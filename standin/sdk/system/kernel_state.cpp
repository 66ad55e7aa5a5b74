/*
 * Publishes the current KernelState through one atomic pointer and keeps events as a set of the
 * signalled ones, so an event never seen before reads as not signalled.
 */
#include <rex/system/kernel_state.h>

namespace rex::system {
namespace {

std::atomic<KernelState*> gKernelState = nullptr;

}  // namespace

KernelState::KernelState(memory::Memory& memory, Runtime* runtime) : memory_(&memory), runtime_(runtime) {
  gKernelState = this;
}

// The exchange succeeds only while the pointer still names this object, so a newer state stays
// current.
KernelState::~KernelState() {
  KernelState* self = this;
  gKernelState.compare_exchange_strong(self, nullptr);
}

std::shared_ptr<KernelModule> KernelState::GetKernelModule(std::string_view name) const {
  return name == "xam.xex" ? xam_ : nullptr;
}

void KernelState::SetEventSignalled(uint32_t event, bool signalled) {
  const std::scoped_lock lock(eventsMutex_);
  if (signalled) {
    signalledEvents_.insert(event);
  } else {
    signalledEvents_.erase(event);
  }
}

bool KernelState::IsEventSignalled(uint32_t event) const {
  const std::scoped_lock lock(eventsMutex_);
  return signalledEvents_.contains(event);
}

KernelState* kernel_state() { return gKernelState; }

}  // namespace rex::system
