// The emulated console: memory, kernel, GPU and the guest's main thread.
#pragma once

#include <rex/ppc/function_map.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace rex {

namespace memory {
class Memory;
}
namespace system {
class IGraphicsSystem;
class KernelState;
}  // namespace system
namespace ui {
class ImGuiDrawer;
}

using Status = uint32_t;
inline constexpr Status kStatusSuccess = 0;
inline constexpr Status kStatusNoSuchFile = 0xC000000F;
inline constexpr Status kStatusNoMemory = 0xC0000017;

[[nodiscard]] constexpr bool Failed(Status status) { return status >= 0x40000000; }

struct RuntimeConfig {
  std::string gpuPlugin;
  // Neither is owned, and either may be absent; both must outlive the runtime.
  system::IGraphicsSystem* graphics = nullptr;
  ui::ImGuiDrawer* imguiDrawer = nullptr;
};

struct RuntimeRoots {
  std::filesystem::path gameData;
  std::filesystem::path userData;
  std::filesystem::path updateData;
  std::filesystem::path cache;
  std::filesystem::path metadata;
};

class Runtime {
 public:
  explicit Runtime(RuntimeRoots roots);
  ~Runtime();

  // Makes the guest's memory and the kernel state, installs the image's functions and starts the graphics system.
  [[nodiscard]] Status Setup(const PPCImageInfo& image, const RuntimeConfig& config);
  // Takes the title ID from an executable under "game:\".
  [[nodiscard]] Status LoadXexImage(std::string_view guestPath);
  // The body of the guest's main thread: it runs the function at the image's code base until the title ends.
  // Empty when there is no memory for its stack.
  [[nodiscard]] std::function<void()> PrepareModuleLaunch();

  [[nodiscard]] const std::filesystem::path& game_data_root() const { return roots_.gameData; }
  [[nodiscard]] const std::filesystem::path& cache_root() const { return roots_.cache; }
  [[nodiscard]] memory::Memory* memory() const { return memory_.get(); }
  [[nodiscard]] system::KernelState* kernel_state() const { return kernel_.get(); }
  [[nodiscard]] system::IGraphicsSystem* graphics_system() const { return config_.graphics; }
  [[nodiscard]] ui::ImGuiDrawer* imgui_drawer() const { return config_.imguiDrawer; }

 private:
  RuntimeRoots roots_;
  PPCImageInfo image_;
  RuntimeConfig config_;
  std::unique_ptr<memory::Memory> memory_;
  std::unique_ptr<system::KernelState> kernel_;
};

}  // namespace rex
