#pragma once

#include <filesystem>

namespace rex::system {
class IGraphicsSystem;
}
namespace rex::ui {
class Window;
}

namespace lumabridge {
struct Profile;
}

namespace lumabridge::renderer {

// Decides whether Lumabridge draws the game and, if so, takes the window over and starts executing commands. On false
// the SDK's Xenos path draws. Called once, on the UI thread, before any guest thread runs.
[[nodiscard]] bool Initialize(const Profile& profile, rex::system::IGraphicsSystem* graphics, rex::ui::Window* window,
                              const std::filesystem::path& cacheRoot);

// Finishes what is queued, ends the renderer's threads and releases the device, once the guest's threads and the
// command processor have stopped. It also runs at exit, but by then the Vulkan driver may be tearing itself down.
void Shutdown();

// The factor by which the game must widen its cameras to fill the output; 1 while the renderer is off.
[[nodiscard]] double CameraWidening();

}  // namespace lumabridge::renderer
