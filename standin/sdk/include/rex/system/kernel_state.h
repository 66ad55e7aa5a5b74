// The console's kernel, as far as the host and the guest image reach it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rex {
class Runtime;
namespace memory {
class Memory;
}
}  // namespace rex

namespace rex::system {

// What a title leaves for the next one to be launched.
struct LaunchState {
  std::string path;
  uint32_t flags = 0;
  std::vector<uint8_t> data;
};

struct KernelModule {
  LaunchState launchState;
};

// While one lives it is the process's kernel state.
class KernelState {
 public:
  explicit KernelState(memory::Memory& memory, Runtime* runtime = nullptr);
  ~KernelState();
  KernelState(const KernelState&) = delete;
  KernelState& operator=(const KernelState&) = delete;

  [[nodiscard]] memory::Memory* memory() const { return memory_; }
  [[nodiscard]] Runtime* runtime() const { return runtime_; }
  // 0 until an executable is loaded.
  [[nodiscard]] uint32_t title_id() const { return titleId_; }
  void set_title_id(uint32_t titleId) { titleId_ = titleId; }

  // A counted reference; only "xam.xex" exists.
  [[nodiscard]] std::shared_ptr<KernelModule> GetKernelModule(std::string_view name) const;

  // An event is named by its handle or by its guest address. Any thread.
  void SetEventSignalled(uint32_t event, bool signalled);
  [[nodiscard]] bool IsEventSignalled(uint32_t event) const;

  // Asks the guest's threads to end; they poll title_terminated().
  void TerminateTitle() { terminated_ = true; }
  [[nodiscard]] bool title_terminated() const { return terminated_; }

 private:
  memory::Memory* memory_;
  Runtime* runtime_;
  uint32_t titleId_ = 0;
  std::shared_ptr<KernelModule> xam_ = std::make_shared<KernelModule>();
  std::atomic<bool> terminated_ = false;
  mutable std::mutex eventsMutex_;
  std::set<uint32_t> signalledEvents_;
};

// None before the runtime is set up.
[[nodiscard]] KernelState* kernel_state();

}  // namespace rex::system
