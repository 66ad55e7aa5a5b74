#include <rex/system/kernel_state.h>

namespace rex::system {
namespace {

std::atomic<KernelState*> gKernelState = nullptr;

}  // namespace

KernelState::KernelState(memory::Memory& memory, Runtime* runtime) : memory_(&memory), runtime_(runtime) {
  gKernelState = this;
}

KernelState::~KernelState() {
  KernelState* self = this;
  gKernelState.compare_exchange_strong(self, nullptr);
}

std::shared_ptr<KernelModule> KernelState::GetKernelModule(std::string_view name) const {
  return name == "xam.xex" ? xam_ : nullptr;
}

KernelState* kernel_state() { return gKernelState; }

}  // namespace rex::system
