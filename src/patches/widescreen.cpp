/*
 * Keeps a factor for how much wider than 16:9 the output is, and uses it for the game's views and
 * its menus. SetOutputSize gets it from Lumabridge or from the window's size. WidenView then
 * divides the projection scale of the game's 3D views by it, while MenuBarsDialog blacks out the
 * extra width outside a song. StampSongState tells the dialog of a song through a time stamp that
 * runs out by itself. The threads share all this through atomics in the run's Widescreen state.
 */
#include "src/patches/widescreen.h"

#include <imgui.h>
#include <rex/logging.h>
#include <rex/ppc/function_map.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>

#include "lumabridge/src/lumabridge.h"
#include "src/flags.h"
#include "src/guest_memory.h"
#include "src/hooks.h"
#include "src/patches/run_state.h"

namespace sl2 {

REX_DEFINE_FLAG(bool, sl2_ultrawide, false, kFlagCategory,
                "Ultrawide on the Xenos path: the game's 3D cameras see as much more at the sides as the window is "
                "wider than 16:9 (the presenter stretches the 1280x720 image: needs present_letterbox = false, which "
                "src/options sets). With Lumabridge, lumabridge_fill_screen does this instead");
REX_DEFINE_FLAG(bool, sl2_menu_bars, true, kFlagCategory,
                "With ultrawide: black bars at the sides outside a song (the menus, the loading screens and the videos "
                "were made for 16:9); from the song's intro the stage fills the screen");

namespace {

constexpr double kGameAspect = 16.0 / 9.0;
// The bars come back this long after the game last showed a song.
constexpr std::chrono::milliseconds kSongStampLife(250);

struct GuestView {
  uint8_t unused0[700];
  be<float> fieldOfView;  // 0 for an orthographic view
  uint8_t unused704[32];
  be<uint32_t> targetTexture;  // 0 for a view of the screen
};
static_assert(offsetof(GuestView, fieldOfView) == 700 && offsetof(GuestView, targetTexture) == 736);

struct GuestGamePanel {
  uint8_t unused0[45];
  uint8_t showsSong;
};

// Shared by the UI thread and the guest's threads.
struct Widescreen {
  std::atomic<double> aspectFactor = 1.0;
  std::atomic<PatchTime> songStamp = PatchTime::zero();  // when the game last showed a song
  std::atomic<bool> warned = false;
};

// A widening below 1 is raised to 1, since the hooks can't narrow a view; the warning about it
// comes once in a run.
double RendererFactor() {
  const double widening = lumabridge::CameraWidening();
  if (widening < 1 && !RunState<Widescreen>().warned.exchange(true)) {
    rex::LogWarning(
        "[ultrawide] Lumabridge fills an output taller than 16:9 ({:.4f}); the game's hooks only widen views, so the "
        "image is stretched vertically (lumabridge_fill_screen = false keeps 16:9 with bars)",
        widening);
  }
  return std::max(1.0, widening);
}

// A 3440x1440 window gives 2.3889 / 1.7778 = 1.34375. One of 1920x1200 would give 0.9 and is held
// at 1. A height of 0, as sent for a window that isn't open, also gives 1.
double XenosPathFactor(uint32_t width, uint32_t height) {
  if (!REX_FLAG(sl2_ultrawide) || height == 0) return 1;
  return std::max(1.0, static_cast<double>(width) / height / kGameAspect);
}

bool SongIsOnScreen() {
  const PatchTime stamp = RunState<Widescreen>().songStamp;
  // Zero means that no song has been shown in this run; without that test, a clock still near zero
  // would pass for a recent stamp.
  return stamp != PatchTime::zero() && Now() - stamp < kSongStampLife;
}

class MenuBarsDialog final : public rex::ui::ImGuiDialog {
 public:
  explicit MenuBarsDialog(rex::ui::ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}

  void OnDraw(ImGuiIO& io) override {
    const double factor = GetAspectFactor();
    if (factor <= 1 || !REX_FLAG(sl2_menu_bars) || SongIsOnScreen()) return;

    const ImVec2 size = io.DisplaySize;
    // For a display of 3440x1440 and a factor of 1.34375 the picture is 1440 high, its 16:9 part
    // 2560 wide, and each bar (3440 - 2560) / 2 = 440. The smaller of the two heights keeps that
    // part within the display.
    const double pictureHeight = std::min<double>(size.x / (factor * kGameAspect), size.y);
    const float bar = std::floor(static_cast<float>((size.x - pictureHeight * kGameAspect) * 0.5));
    if (bar <= 0) return;
    ImDrawList* background = ImGui::GetBackgroundDrawList();
    background->AddRectFilled({0, 0}, {bar, size.y}, IM_COL32_BLACK);
    background->AddRectFilled({size.x - bar, 0}, size, IM_COL32_BLACK);
  }
};

}  // namespace

void SetOutputSize(uint32_t width, uint32_t height) {
  const double factor = lumabridge::RendererOn() ? RendererFactor() : XenosPathFactor(width, height);
  // The exchange returns the old factor, so resizing without a change of shape logs nothing.
  if (RunState<Widescreen>().aspectFactor.exchange(factor) != factor) {
    rex::LogInfo("[ultrawide] output {}x{}: aspect factor {:.4f}", width, height, factor);
  }
}

double GetAspectFactor() { return RunState<Widescreen>().aspectFactor; }

std::unique_ptr<rex::ui::ImGuiDialog> CreateMenuBarsDialog(rex::ui::ImGuiDrawer* drawer) {
  return drawer ? std::make_unique<MenuBarsDialog>(drawer) : nullptr;
}

// The game has a view's horizontal projection scale in f31; a smaller one shows more at the sides.
void WidenView(PPCRegister& r31, PPCRegister& f31) {
  const double factor = GetAspectFactor();
  uint8_t* base = GuestBase();
  if (factor <= 1 || !base) return;
  const auto& view = At<GuestView>(base, r31.u32);
  // Views drawn into a texture keep their shape, as do orthographic ones. With a factor of
  // 1.34375, a scale of 1.2 becomes about 0.893.
  if (view.targetTexture == 0 && view.fieldOfView != 0) f31.f64 /= factor;
}

// The game updates this panel in every frame; while it shows a song, the bars stay away.
REX_REPLACE(0x829BC048, StampSongState) {
  if (At<GuestGamePanel>(base, ctx.r3.u32).showsSong) RunState<Widescreen>().songStamp = Now();
  original(ctx, base);
}

}  // namespace sl2
