/*
 * Brings the renderer up in place of the SDK's own drawing and takes it down again. Initialize
 * checks what it needs, detaches the window's presenter and builds the device and host; if one of
 * these required steps fails, the presenter goes back and nothing stays behind. After that, a
 * missing feature only costs a log line and a lesser mode. StartExecuting then starts the ring,
 * capture and the signal gates. The callbacks are plain functions that find the executor through
 * `running`, so both must exist before the ring starts, and Shutdown drains the ring before it
 * destroys them.
 */
#include "lumabridge/src/renderer.h"

#include <Diligent/render_device.h>
#include <Diligent/swap_chain.h>
#include <rex/cvar.h>
#include <rex/logging.h>
#include <rex/system/graphics_system.h>
#include <rex/ui/window.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "lumabridge/src/capture/capture.h"
#include "lumabridge/src/executor/executor.h"
#include "lumabridge/src/executor/pass_setup.h"
#include "lumabridge/src/flags.h"
#include "lumabridge/src/post/overlay.h"

namespace lumabridge::renderer {
namespace {

using rex::system::IGraphicsSystem;

// Destroyed from the last to the first: the ring's thread ends before anything it uses, and the device goes last.
struct Renderer {
  Settings settings;
  Device device;
  // Optional because they are built late: the host needs a created device, and the executor needs
  // the settings, the host and the ring.
  std::optional<Host> host;
  std::optional<Executor> executor;
  CommandRing ring;
};

// Null while the renderer is off. The ring and swap callbacks dereference it without a test, so
// they may run only between Initialize and Shutdown.
std::unique_ptr<Renderer> running;

// Running totals from the command processor: `issued` becomes capture's first sequence number,
// `executed` the count the executor starts from.
struct SwapCounts {
  uint64_t issued = 0;
  uint64_t executed = 0;
};

bool ObjectLayoutComplete(const Profile::ObjectLayout& layout) {
  // Offsets are tested against kAbsent, bit widths against 0, since a field of no bits cannot hold
  // a size.
  for (const int32_t offset :
       {layout.texture_fetch_constant, layout.surface_info, layout.surface_target_info, layout.surface_size}) {
    if (offset == Profile::kAbsent) return false;
  }
  return layout.width_bits != 0 && layout.height_bits != 0;
}

bool CanStart(const Profile& profile, const IGraphicsSystem* graphics, const rex::ui::Window* window) {
  // The flag comes first, so a renderer that is switched off skips the layout checks and the
  // messages below.
  if (!REX_FLAG(lumabridge) || !DeviceLayoutComplete(profile.device, "renderer")) return false;
  if (!ObjectLayoutComplete(profile.objects)) {
    rex::LogWarning("[lumabridge] renderer: the profile's object layout lacks the texture or surface fields; off");
    return false;
  }
  if (!graphics || !window || !window->GetNativeHandle()) {
    rex::LogError("[lumabridge] renderer: needs the graphics system and the game's window; off");
    return false;
  }
  return true;
}

// The steps without which the renderer cannot draw. Gives the reason when one fails, else null.
const char* TakeOverDrawing(Renderer& renderer, IGraphicsSystem& graphics, const rex::ui::Window& window) {
  constexpr const char* kNoDevice = "no host device";
  // Device creation needs this, so the flag is read here, ahead of the other settings. Any value
  // that begins with "fsr" asks for it.
  const bool halfFloatShaders = REX_FLAG(lumabridge_antialiasing).starts_with("fsr");
  if (!renderer.device.Create(window.GetNativeHandle(), halfFloatShaders, /*shaderCompileThreads=*/0)) return kNoDevice;
  if (!renderer.host.emplace(renderer.device).post.blitter.Initialize(renderer.device.renderDevice)) return kNoDevice;
  // Host rendering goes off last: when the device or the blitter fails, the graphics system is
  // still as it was, and the caller only has to give the presenter back.
  if (!graphics.SetHostRendering(false)) {
    return "the graphics system cannot turn host rendering off (SDK patch missing?)";
  }
  return nullptr;
}

void TurnShaderStorageOff() {
  if (rex::cvar::Query<bool>("store_shaders") && rex::cvar::SetFlagByName("store_shaders", "false")) {
    rex::LogInfo("[lumabridge] store_shaders set to false: the SDK's shader storage is for the Xenos path");
  }
}

// Returns whether they are measured.
bool SetUpOcclusionQueries(Host& host, IGraphicsSystem& graphics) {
  constexpr std::string_view kFlag = "occlusion_query_enable";
  // The flag counts as off only if its text is not empty. With an empty text the setup goes on,
  // and the calls below decide.
  if (!rex::cvar::GetFlagByName(kFlag).empty() && !rex::cvar::Query<bool>(kFlag)) {
    rex::LogInfo(
        "[lumabridge] occlusion queries not measured (occlusion_query_enable = false): the command processor's fake "
        "sample count, as on the Xenos path");
    return false;
  }
  OcclusionQueries& queries = host.post.occlusionQueries;
  // The source is registered only after Initialize succeeded, so the graphics system never gets
  // one that was not set up. Either failure leads to the same warning.
  if (queries.Initialize(host.device.renderDevice) &&
      graphics.SetOcclusionResultSource(OcclusionQueries::Answer, &queries))
    return true;
  rex::LogWarning("[lumabridge] occlusion queries not measured (SDK patch 0003 missing, or no device support)");
  return false;
}

// Never destroyed: the SDK's ImGui drawer keeps pointing at it.
Overlay* CreateOverlay(const Device& device) {
  // Built on the first call and shared by later ones. A failed Initialize is only logged, so the
  // caller gets a non-null pointer either way.
  static Overlay* const overlay = new Overlay;
  if (!overlay->Initialize(device.renderDevice, device.swapChain->GetDesc().ColorBufferFormat)) {
    rex::LogWarning("[lumabridge] the SDK's dialogs cannot be drawn (no overlay pipeline)");
  }
  return overlay;
}

// The command processor must not tell the game that work is done while the renderer's thread is still behind.
bool CanRunThreaded(IGraphicsSystem& graphics) {
  if (!REX_FLAG(lumabridge_thread)) return false;
  // A trial with no gate, just to learn whether the call is supported. InstallGates sets the real
  // one once the ring and capture have started.
  if (graphics.SetSignalGate(nullptr, nullptr)) return true;
  rex::LogWarning(
      "[lumabridge] the command processor has no signal gate (SDK patch 0006 missing): the renderer runs on the game's "
      "render thread");
  return false;
}

// Nothing unless frames are to be shown at the game's swaps, and can be.
std::optional<SwapCounts> SwapsToFollow(IGraphicsSystem& graphics, bool threaded) {
  if (!REX_FLAG(lumabridge_present_with_swaps)) return std::nullopt;
  SwapCounts counts;
  // Without the renderer's own thread the counts are not even queried, and the warning below picks
  // its reason by the same value.
  if (threaded && graphics.QuerySwapCount(&counts.issued, &counts.executed)) return counts;
  rex::LogWarning("[lumabridge] {}: frames are shown when the game calls Present",
                  threaded ? "the command processor does not count the guest's swaps (SDK patch 0008 missing)"
                           : "lumabridge_present_with_swaps needs the renderer's own thread");
  return std::nullopt;
}

// Returns how the renderer then runs, for the log.
const char* InstallGates(IGraphicsSystem& graphics) {
  if (REX_FLAG(lumabridge_precise_gate) && graphics.SetPreciseSignalGate(OnGatePosition, OnGateWait, nullptr)) {
    return "on a thread of its own (D71), the game's signals waiting for what came before each (D142)";
  }
  // Reached when the precise gate is not wanted or is refused. The result is not tested, because
  // CanRunThreaded already had a yes from this call.
  graphics.SetSignalGate(OnSignalGate, nullptr);
  return "on a thread of its own (D71)";
}

void ExecuteCommand(const Command& command) { running->executor->ExecuteCommand(command); }
void OnRingIdle() { running->executor->OnRingIdle(); }
void OnSwapCount(void* /*context*/, uint64_t executedSwaps) { running->executor->OnSwapCount(executedSwaps); }

void StartExecuting(Renderer& renderer, IGraphicsSystem& graphics) {
  const bool threaded = CanRunThreaded(graphics);
  const std::optional<SwapCounts> swaps = SwapsToFollow(graphics, threaded);
  renderer.settings.presentWithSwaps = swaps.has_value();
  // If 100 swaps were issued and 98 executed, the executor starts from 98 and capture numbers from
  // 100. This happens before the ring starts, so no command can run ahead of the count.
  if (swaps) OnSwapCount(nullptr, swaps->executed);

  // The ring starts before capture receives its address, so that commands find a consumer from the
  // first one on. The idle callback is left empty unless frames follow the swaps.
  renderer.ring.Start(threaded, ExecuteCommand, swaps ? OnRingIdle : CommandRing::IdleCallback());
  StartCapture({.ring = &renderer.ring,
                .profile = renderer.settings.profile,
                .graphics = &graphics,
                .occlusionQueries = renderer.settings.occlusionQueriesMeasured,
                .presentWithSwaps = swaps.has_value(),
                .firstSequence = swaps ? swaps->issued : 0});
  const char* place = threaded ? InstallGates(graphics) : "on the game's render thread";
  if (swaps) graphics.SetSwapCallback(OnSwapCount, nullptr);

  rex::LogInfo(
      "[lumabridge] renderer on: the SDK runs the command buffer for synchronization only; the renderer runs {}; "
      "frames are shown {}",
      place, swaps ? "when the command processor executes their swaps (D86)" : "when the game calls Present");
}

}  // namespace

bool Initialize(const Profile& profile, IGraphicsSystem* graphics, rex::ui::Window* window,
                const std::filesystem::path& cacheRoot) {
  if (!CanStart(profile, graphics, window)) return false;

  window->SetPresenter(nullptr);
  auto starting = std::make_unique<Renderer>();
  if (const char* failure = TakeOverDrawing(*starting, *graphics, *window)) {
    // The half-built device goes before the old presenter returns, so that the two do not hold the
    // window together.
    starting.reset();
    window->SetPresenter(graphics->presenter());
    rex::LogError("[lumabridge] renderer: {}; the Xenos path draws", failure);
    return false;
  }
  running = std::move(starting);
  // Registered only once the start has succeeded. After an explicit Shutdown the call at exit
  // finds `running` null and returns.
  std::atexit(Shutdown);
  // These names bind to the members of Renderer by position, so a member added or moved there must
  // be matched here.
  auto& [settings, device, host, executor, ring] = *running;

  TurnShaderStorageOff();
  // This replaces the settings as a whole, so everything that fills in single fields has to follow
  // it. The profile is kept by address and must outlive the renderer.
  settings = {.profile = &profile, .cacheRoot = cacheRoot};
  DecideScales(settings, {device.swapChain->GetDesc().Width, device.swapChain->GetDesc().Height},
               device.renderDevice->GetAdapterInfo().Texture.MaxTexture2DDimension);
  settings.occlusionQueriesMeasured = SetUpOcclusionQueries(*host, *graphics);
  host->post.gamma.Initialize(device.renderDevice, graphics);
  const Display display{window, CreateOverlay(device)};
  SetUpPostProcessing(settings, *host);

  // The scales and the occlusion result are settled by now, but presentWithSwaps still has its
  // default: StartExecuting sets it before the ring starts.
  host->Start(settings);
  executor.emplace(settings, *host, ring, display);
  StartExecuting(*running, *graphics);
  return true;
}

void Shutdown() {
  if (!running) return;
  // A command that outlasted the ring's patience would go on in what is destroyed here.
  running->ring.WaitIdle();
  StopRing();
  // This also leaves `running` null, so a second call does nothing and CameraWidening returns to
  // 1.
  running.reset();
}

double CameraWidening() { return running ? running->settings.CameraWidening() : 1.0; }

}  // namespace lumabridge::renderer
