/*
 * Registers the demo title's functions under fixed guest addresses and runs its frames. The entry
 * point hands the application object's address to RunApp, which stores it in guest memory and
 * passes the main loop's address on in r3. The main loop checks the stored address, then steps the
 * World and draws it with the Scene, one frame per vertical blank.
 */
#include "standin/guest/title.h"

#include <rex/cvar.h>
#include <rex/logging.h>
#include <rex/runtime.h>
#include <rex/system/graphics_system.h>
#include <rex/system/kernel_state.h>

#include "standin/guest/game/stage.h"
#include "standin/guest/game/world.h"
#include "standin/guest/scene/scene.h"

REX_DEFINE_FLAG(int32_t, standin_frames, 0, "Stand-in", "End the demo title after this many frames; 0: never");
REX_DEFINE_FLAG(int32_t, standin_hold_at, 0, "Stand-in",
                "Stop the demo's time at this frame and keep drawing it; 0: never");
REX_DEFINE_FLAG(bool, standin_scene, true, "Stand-in", "Draw the demo's concert; false: a menu of one plain colour");

namespace guest {
namespace {

using game::AsGuestFunction;
using game::Cpu;

constexpr uint32_t kEntryPoint = 0x821D0000;
constexpr uint32_t kMainLoop = 0x821D05E0;
constexpr uint32_t kRunApp = 0x821D0608;
constexpr uint32_t kRunWithExceptionFilter = 0x826833C0;

constexpr uint32_t kApp = 0x82B10000;
constexpr game::Field<uint32_t> kAppPointer{0x82A5D9C0};

void MainLoop(Cpu cpu) {
  // RunApp has to store the pointer first; without it the title ends here, before a scene or a
  // world is made.
  if (cpu.Globals()[kAppPointer] != kApp) return rex::LogError("[guest] The main loop has no application object");
  const rex::system::KernelState& kernel = *rex::system::kernel_state();
  scene::Scene scene(cpu.ctx, cpu.base);
  game::World world(cpu);
  world.Start();
  // Read once, so the world's panel and the choice of drawing agree for the whole run.
  const bool concert = REX_FLAG(standin_scene);
  world.gamePanel[game::panel::kShowsSong] = concert;

  const int64_t lastFrame = REX_FLAG(standin_frames), heldFrame = REX_FLAG(standin_hold_at);
  int64_t frames = 0;
  // With standin_frames at 3, frames 0, 1 and 2 are drawn and the log below reports 3.
  for (; !kernel.title_terminated() && (lastFrame <= 0 || frames < lastFrame); ++frames) {
    // With standin_hold_at at 5, frames 0 to 4 advance the world and frame 5 onwards is paused.
    // The count still rises, so standin_frames can end a held title.
    if (heldFrame <= 0 || frames < heldFrame) {
      world.RunFrame();
    } else {
      world.RunPausedFrame();
    }
    if (concert) {
      scene.DrawConcert(world);
    } else {
      scene.DrawPlain();
    }
    kernel.runtime()->graphics_system()->guest_gpu()->WaitForVerticalBlank();
    if (frames == 0) rex::LogInfo("[guest] The first frame is done");
  }
  rex::LogInfo("[guest] The title ends after {} frames", frames);
}

// On the console this raises an exception, whose filter calls the function in r3. Translated code has no exceptions.
void RunWithExceptionFilter(Cpu cpu) {
  rex::LogError("[guest] The exception filter at {:#x} is never reached", cpu.ctx.r3.u32);
}

void RunApp(Cpu cpu) {
  cpu.Globals()[kAppPointer] = cpu.ctx.r3.u32;
  cpu.Call(kRunWithExceptionFilter, {kMainLoop});
}

void EntryPoint(Cpu cpu) { cpu.Call(kRunApp, {kApp}); }

constexpr rex::GuestFunctionEntry kFunctions[] = {
    {kEntryPoint, AsGuestFunction<EntryPoint>},
    {kMainLoop, AsGuestFunction<MainLoop>},
    {kRunApp, AsGuestFunction<RunApp>},
    {kRunWithExceptionFilter, AsGuestFunction<RunWithExceptionFilter>},
};

}  // namespace

std::span<const rex::GuestFunctionEntry> TitleFunctions() { return kFunctions; }

}  // namespace guest
