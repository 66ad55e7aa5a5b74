/*
 * Settles the process's flags in layers, where each later step overrides the earlier ones. The
 * plugin is loaded first and the options file is applied next. The derived settings come last
 * because they read the flags that the file may have changed. A chosen rate above 60 becomes the
 * rate of the emulated vertical blank, and then the lumabridge flag decides which of two drawing
 * paths has its settings adjusted. The functions share no state but the flags themselves and the
 * list of loaded libraries.
 */
#include "src/options.h"

#include <rex/filesystem.h>
#include <rex/flags.h>
#include <rex/logging.h>

#include <cmath>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/file_system.h"
#include "src/flags.h"

namespace sl2 {

REX_DEFINE_FLAG(int32_t, sl2_frame_rate, 60, kFlagCategory,
                "Frame rate: 60 as on the console, or 120, 144, 160, 165 or 240: the emulated vertical blank runs at "
                "that rate (video_mode_refresh_rate, set at startup) and the game presents on every one; its clocks "
                "are real time, so it keeps its speed");
REX_DEFINE_FLAG(bool, sl2_xenos_render_scale, false, kFlagCategory,
                "Let the Xenos path draw at the launcher's render scale (draw_resolution_scale_x/y above 1). Off: 1x, "
                "as the game presents from a copy that is not scaled (no sharper image) and the characters' faces, "
                "composed at run time, came out broken when scaled (docs/xenos-render-scale.md)");

namespace {

using rex::cvar::SetFlagByName;

constexpr int kConsoleFrameRate = 60;
// A display this close to the chosen rate is taken to be running at it.
constexpr double kSameRateTolerance = 0.02;
// Without V-Sync the game runs just under the display's rate, so that its frames never queue up.
constexpr double kShareOfDisplayRate = 0.9975;

bool RendererWanted() { return rex::cvar::Query<bool>("lumabridge"); }

// The plugin registers flags, which must exist before the options are applied and for as long as the process does.
void KeepGpuPluginLoaded(const std::filesystem::path& path) {
  // The vector is allocated and never freed, so no destructor runs at exit to close the libraries
  // while their flags may still be in use.
  static auto& loaded = *new std::vector<platform::DynamicLibrary>;
  if (auto library = platform::DynamicLibrary::Open(path)) {
    loaded.push_back(std::move(*library));
  } else {
    rex::LogWarning("[options] Could not load {} ({})", rex::path_to_utf8(path), library.GetStatus().Code());
  }
}

void ApplyOptionsFile(const std::filesystem::path& path) {
  // Only a file that is known to be absent is skipped. If examining it fails in another way,
  // loading is still attempted.
  if (const auto file = platform::Examine(path); !file && file.GetStatus().NotFound()) {
    rex::LogInfo("[options] {} does not exist: using sl2.toml (Stagelark 2 Launcher creates it)",
                 rex::path_to_utf8(path));
  } else {
    rex::cvar::LoadConfig(path);
  }
}

double RateOnDisplay(int chosen, std::optional<double> displayRate) {
  // The tolerance is a share of the chosen rate: for 144 it is 2.88 Hz, so a display at 143.856 Hz
  // matches and one at 120 Hz does not. An unknown or zero display rate never matches, and the
  // chosen rate is then used unchanged.
  const bool displayRunsAtIt =
      displayRate && *displayRate > 0 && std::abs(*displayRate - chosen) <= kSameRateTolerance * chosen;
  if (!displayRunsAtIt) return chosen;
  // For a display at 143.856 Hz this gives about 143.496 Hz.
  const double rate = kShareOfDisplayRate * *displayRate;
  rex::LogInfo("[options] V-Sync off: the game at {:.2f} Hz, just under the display's {} ({} chosen)", rate,
               FormatRate(*displayRate), chosen);
  return rate;
}

void ApplyFrameRate(const std::function<std::optional<double>(int)>& refreshRate) {
  const int chosen = REX_FLAG(sl2_frame_rate);
  // At 60 or below nothing is written, so the vertical blank rate keeps whatever value the
  // configuration gave it.
  if (chosen <= kConsoleFrameRate) return;
  // The display is asked for its rate only when the vertical blank does not follow it; otherwise
  // the chosen rate is taken as it is.
  const double rate = REX_FLAG(vblank_follows_display) ? chosen : RateOnDisplay(chosen, refreshRate(REX_FLAG(monitor)));
  SetFlagByName("video_mode_refresh_rate", fmt::format("{:f}", rate));
  rex::LogInfo("[options] sl2_frame_rate {}: the emulated vertical blank at {:.2f} Hz", chosen, rate);
  SetFlagByName("lumabridge_ao_noise_moves", "true");
}

void ApplyRendererSettings() {
  if (REX_FLAG(gpu_backend) == "vulkan") return;
  REX_FLAG(gpu_backend) = "vulkan";
  rex::LogInfo("[options] gpu_backend set to vulkan: Lumabridge draws");
}

void ApplyXenosPathSettings() {
  // These are references to the flags, so the assignment below changes the settings themselves.
  // The message is logged before it, while they still hold the old scale.
  int32_t& scaleX = REX_FLAG(draw_resolution_scale_x);
  int32_t& scaleY = REX_FLAG(draw_resolution_scale_y);
  // One axis above 1 is enough to reset both, so 2x1 also becomes 1x1.
  if (!REX_FLAG(sl2_xenos_render_scale) && (scaleX > 1 || scaleY > 1)) {
    rex::LogInfo(
        "[options] draw resolution scale {}x{} set to 1x1 on the Xenos path (sl2_xenos_render_scale = true keeps it)",
        scaleX, scaleY);
    scaleX = scaleY = 1;
  }
  if (REX_FLAG(sl2_ultrawide) && REX_FLAG(present_letterbox)) {
    REX_FLAG(present_letterbox) = false;
    rex::LogInfo("[options] present_letterbox set to false: sl2_ultrawide stretches the image");
  }
}

std::string_view DisplayModeName() {
  if (!REX_FLAG(fullscreen)) return "window";
  return REX_FLAG(fullscreen_exclusive) ? "fullscreen" : "borderless";
}

void LogSummary() {
  rex::LogInfo(
      "[options] monitor={} scale={}x{} display={} window={}x{} video_mode={}x{} letterbox={} gpu_backend={} "
      "anisotropic={} lumabridge={} language={} sl2_frame_rate={} sl2_ultrawide={}",
      REX_FLAG(monitor), REX_FLAG(draw_resolution_scale_x), REX_FLAG(draw_resolution_scale_y), DisplayModeName(),
      REX_FLAG(window_width), REX_FLAG(window_height), REX_FLAG(video_mode_width), REX_FLAG(video_mode_height),
      REX_FLAG(present_letterbox), REX_FLAG(gpu_backend), REX_FLAG(anisotropic_override), RendererWanted(),
      REX_FLAG(user_language), REX_FLAG(sl2_frame_rate), REX_FLAG(sl2_ultrawide));
}

}  // namespace

void LoadLauncherOptions(const std::filesystem::path& optionsFile, const std::filesystem::path& gpuPlugin,
                         const std::function<std::optional<double>(int)>& refreshRate) {
  // This has to come before the options file is read, or the file's values for the plugin's flags
  // would find no flag to set.
  KeepGpuPluginLoaded(gpuPlugin);
  ApplyOptionsFile(optionsFile);
  ApplyFrameRate(refreshRate);
  if (RendererWanted()) {
    ApplyRendererSettings();
  } else {
    ApplyXenosPathSettings();
  }
  // Logged last, so that the summary shows the values in force after every adjustment.
  LogSummary();
}

// A whole rate gets no decimals and any other gets three. The test is on the exact value, so
// 59.9999 is not whole and prints as "60.000".
std::string FormatRate(double rate) { return fmt::format("{:.{}f}", rate, rate == std::floor(rate) ? 0 : 3); }

}  // namespace sl2
