#include "standin/guest/title.h"

#include <rex/cvar.h>
#include <rex/logging.h>
#include <rex/memory/memory.h>
#include <rex/runtime.h>
#include <rex/system/graphics_system.h>
#include <rex/system/kernel_state.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "standin/guest/scene.h"

REX_DEFINE_FLAG(int32_t, standin_frames, 0, "Stand-in", "End the demo title after this many frames; 0: never");

namespace guest {
namespace {

using rex::runtime::CallGuest;

constexpr uint32_t kEntryPoint = 0x821D0000;
constexpr uint32_t kShowTitleScreen = 0x821D0100;
constexpr uint32_t kRunFrame = 0x821D0200;

// The game's screen manager, and the title screen with its name.
constexpr uint32_t kPushedScreens = 0x82A62FB0;
constexpr uint32_t kCurrentScreen = 0x82A62FC0;
constexpr uint32_t kTitleScreen = 0x82A63000;
constexpr uint32_t kScreenNameOffset = 24;
constexpr uint32_t kTitleScreenName = 0x82A63040;

std::optional<Scene> scene;

rex::system::KernelState& Kernel() { return *rex::system::kernel_state(); }

void ShowTitleScreen(PPCContext&, uint8_t* base) {
  std::ranges::copy(std::string_view("splash_screen"), rex::GuestPointer<char>(base, kTitleScreenName));
  rex::StoreGuest(base, kTitleScreen + kScreenNameOffset, kTitleScreenName);
  rex::StoreGuest(base, kPushedScreens, kPushedScreens);  // an empty list
  rex::StoreGuest(base, kCurrentScreen, kTitleScreen);
}

void RunFrame(PPCContext&, uint8_t*) {
  scene->Draw();
  Kernel().runtime()->graphics_system()->guest_gpu()->WaitForVerticalBlank();
}

void EntryPoint(PPCContext& ctx, uint8_t* base) {
  scene.emplace(ctx, base);
  CallGuest(kShowTitleScreen, ctx, base);

  const int64_t lastFrame = REX_FLAG(standin_frames);
  int64_t frames = 0;
  for (; !Kernel().title_terminated() && (lastFrame <= 0 || frames < lastFrame); ++frames) {
    CallGuest(kRunFrame, ctx, base);
    if (frames == 0) rex::LogInfo("[guest] The first frame is done");
  }
  rex::LogInfo("[guest] The title ends after {} frames", frames);
}

constexpr rex::GuestFunctionEntry kFunctions[] = {
    {kEntryPoint, EntryPoint},
    {kShowTitleScreen, ShowTitleScreen},
    {kRunFrame, RunFrame},
};

}  // namespace

std::span<const rex::GuestFunctionEntry> TitleFunctions() { return kFunctions; }

}  // namespace guest
