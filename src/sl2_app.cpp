/*
 * Fits the game into the application framework by overriding its startup, window and exit
 * callbacks. Paths and the GPU plugin get defaults where none were given, and SetupEnvironment can
 * end the start when the game's files are missing or refused. Once the runtime is ready,
 * Lumabridge, the quit prompt and the output size are set up in that order.
 */
#include "src/sl2_app.h"

#include <rex/filesystem.h>
#include <rex/flags.h>
#include <rex/logging.h>
#include <rex/system/kernel_state.h>

#include "base/build_info.h"
#include "lumabridge/src/lumabridge.h"
#include "lumabridge/src/tools/tool_modes.h"
#include "src/default_config.h"
#include "src/options.h"
#include "src/patches/widescreen.h"
#include "src/quit_prompt.h"
#include "src/startup.h"
#include "src/title_profile.h"

namespace sl2 {
namespace {

rex::PPCImageInfo DescribeImage(const rex::GuestFunctionEntry* functionMap) {
  // The code ends at 0x829F0624, within the image, which ends at 0x82BD0000.
  return {.codeBase = 0x821D0000,
          .codeSize = 0x00820624,
          .imageBase = 0x82000000,
          .imageSize = 0x00BD0000,
          .functionMap = functionMap,
          .titleId = build::kTitleId};
}

}  // namespace

Sl2App::Sl2App(rex::ui::WindowedAppContext& context, const rex::GuestFunctionEntry* functionMap)
    : ReXApp(context, "sl2", DescribeImage(functionMap)) {}

// Runs before the base class is destroyed, so Lumabridge shuts down while the framework's part of
// the object still exists.
Sl2App::~Sl2App() { lumabridge::Shutdown(); }

bool Sl2App::SetupEnvironment() {
  const std::filesystem::path folder = rex::filesystem::GetExecutableFolder();
  WriteDefaultConfig(folder / "sl2.toml");
  if (!ReXApp::SetupEnvironment()) return false;
  rex::LogInfo("[startup] User data: {}", rex::path_to_utf8(paths().userData));
  rex::LogInfo("[startup] {}", lumabridge::VersionText());

  // Runs that only fill the achievements cache or use a tool go on without the check of the game's
  // files and its message boxes.
  const bool startsTheGame = !REX_FLAG(achievements_cache_only) && !lumabridge::ToolModeRequested();
  if (startsTheGame && !CheckGameFiles(paths().gameData)) return false;
  LoadLauncherOptions(folder / "sl2_options.toml", FindGpuPlugin());
  return true;
}

void Sl2App::OnConfigurePaths(rex::PathConfig& paths) {
  if (paths.gameData.empty()) paths.gameData = DefaultGameDataRoot();
  SetupUserDataRoot(paths.userData, paths.cache);
  // Has to follow SetupUserDataRoot, which may replace the folder in which the profile is looked
  // up.
  SetupProfileRoot(paths.userData);
}

void Sl2App::OnConfigureGpu(rex::RuntimeConfig& config) {
  if (config.gpuPlugin.empty()) config.gpuPlugin = "xenos";
}

std::optional<int> Sl2App::RunToolMode() {
  if (!lumabridge::ToolModeRequested()) return std::nullopt;
  return lumabridge::RunTools(GetTitleProfile(), paths().gameData, paths().cache);
}

void Sl2App::OnCreateDialogs(rex::ui::ImGuiDrawer* drawer) { menuBars_ = CreateMenuBarsDialog(drawer); }

void Sl2App::OnDestroyDialogs() { menuBars_.reset(); }

void Sl2App::OnRuntimeReady() {
  rex::ui::Window* output = window();
  if (output) output->SetTitle(kGameTitle);
  // SetOutputSize asks whether Lumabridge's renderer is on, so this comes before it.
  lumabridge::Initialize(GetTitleProfile(), runtime()->graphics_system(), output, runtime()->cache_root());
  RegisterQuitPrompt();
  if (!output) return;
  const bool open = output->IsOpen();
  // A size of 0 makes the factor 1 on the Xenos path until OnOutputSizeChanged brings a real one.
  SetOutputSize(open ? output->GetActualPhysicalWidth() : 0, open ? output->GetActualPhysicalHeight() : 0);
}

void Sl2App::OnOutputSizeChanged(uint32_t width, uint32_t height) { SetOutputSize(width, height); }

void Sl2App::OnGuestThreadExit() {
  const rex::system::KernelState* kernel = rex::system::kernel_state();
  if (const auto xam = kernel ? kernel->GetKernelModule("xam.xex") : nullptr) {
    const rex::system::LaunchState& launch = xam->launchState;
    rex::LogInfo("[sl2] Title exited. launch_path='{}' flags=0x{:X} launch_data={} bytes", launch.path, launch.flags,
                 launch.data.size());
  }
}

}  // namespace sl2
