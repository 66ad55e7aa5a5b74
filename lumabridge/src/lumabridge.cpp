/*
 * Ties the parts together for the host: Initialize starts the trace, the observer and the renderer
 * from one profile and gives the hooks what each start returned; the other functions ask the
 * renderer, read the hooks' listeners or return fixed text.
 */
#include "lumabridge/src/lumabridge.h"

#include <rex/logging.h>

#include "lumabridge/src/capture/hooks.h"
#include "lumabridge/src/profile.h"
#include "lumabridge/src/renderer.h"
#include "lumabridge/src/tools/observer.h"
#include "lumabridge/src/tools/trace.h"

namespace lumabridge {

void Initialize(const Profile& profile, rex::system::IGraphicsSystem* graphics, rex::ui::Window* window,
                const std::filesystem::path& cacheFolder) {
  rex::LogInfo("[lumabridge] profile: {} (XDK {})", profile.name, profile.xdk);
  HookListeners listeners;
  listeners.trace = trace::Initialize(profile);
  listeners.observer = observer::Initialize(profile, graphics);
  listeners.renderer = renderer::Initialize(profile, graphics, window, cacheFolder);
  // Must come last: the hooks take the outcome of all three starts.
  StartHooks(profile, listeners);
}

void Shutdown() { renderer::Shutdown(); }

bool RendererOn() { return Listeners().renderer; }

double CameraWidening() { return renderer::CameraWidening(); }

std::string_view VersionText() {
  return "Lumabridge 0.10 (--lumabridge draws with Lumabridge, the Xenos path otherwise; trace and observer)";
}

}  // namespace lumabridge
