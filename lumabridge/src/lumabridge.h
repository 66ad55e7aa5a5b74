#pragma once

#include <filesystem>
#include <string_view>

namespace rex::system {
class IGraphicsSystem;
}
namespace rex::ui {
class Window;
}

// Lumabridge draws a game by watching its Direct3D library at work. This is all that the game host needs of it.
namespace lumabridge {

struct Profile;

// Starts whichever of the trace, the draw verifier and the renderer the flags ask for; one that cannot start says why
// and stays off. Called once, before the guest's main thread starts. The profile must last as long as the process.
void Initialize(const Profile& profile, rex::system::IGraphicsSystem* graphics, rex::ui::Window* window,
                const std::filesystem::path& cacheFolder);

// After the guest's threads and the graphics system have stopped, and before the process begins to exit.
void Shutdown();

[[nodiscard]] bool RendererOn();

// The factor by which the game must widen its cameras to fill the output; 1 while the renderer is off.
[[nodiscard]] double CameraWidening();

[[nodiscard]] std::string_view VersionText();

}  // namespace lumabridge
