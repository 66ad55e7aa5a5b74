/*
 * Plays the same 130 frames with and without the patches and compares hashes of the machine's
 * state. With the flags at the console's settings the two runs must agree after each frame; with
 * the default flags the patched run must differ, which shows that the hashes do notice a patch at
 * work.
 */
#include "base/scope_exit.h"
#include "tests/src/patches/patched_game.h"

namespace {

using test::PatchedGame;

// The flags whose default is not the console's behaviour.
const test::Flags kAsOnTheConsole = {{"sl2_fx_low_fps", "true"},
                                     {"sl2_guitar_fx_dpad", "false"},
                                     {"sl2_usb_mic_events", "false"},
                                     {"sl2_mic_prefilter", "false"},
                                     {"sl2_audio_barrier_rounds", "false"}};

// The registers and the game's objects after each frame of a song and a bit, then the whole image.
std::vector<size_t> Play(const test::Flags& flags, bool patched) {
  // Both switches below are thrown after the game is built and before the world starts, so the
  // whole run goes one way.
  PatchedGame game(flags);
  guest::game::gCallsHooks = patched;
  const base::ScopeExit restore([] { guest::game::gCallsHooks = true; });
  if (!patched) rex::runtime::InstallFunctionMap(guest::GuestFunctionMap(), rex::runtime::Replacements::LeaveOut);

  const auto hash = [](const void* bytes, size_t size) {
    return std::hash<std::string_view>()({static_cast<const char*>(bytes), size});
  };
  // The hash starts at r3 and covers 32 registers' worth of bytes, so it relies on how PPCContext
  // lays them out.
  const PPCContext& ctx = game.cpu.ctx;
  std::vector<size_t> states;
  game.world.Start();
  for (int frame = 0; frame < 130; ++frame) {
    PatchedGame::now += std::chrono::microseconds(16667);
    game.world.RunFrame();
    states.push_back(hash(&ctx.r3, 32 * sizeof ctx.r3) ^ hash(&ctx.f0, 32 * sizeof ctx.f0));
    states.push_back(hash(game.cpu.base + game.world.kHeapStart, game.world.Allocate(0) - game.world.kHeapStart));
  }
  // Registers sit at index 2 * frame and the heap at 2 * frame + 1, so a first difference at index
  // 7 means the heap after frame 3, counted from 0.
  states.push_back(hash(game.cpu.base + game.kImageBase, game.kImageSize));
  return states;
}

TEST(Patches, ChangeNothingAtTheConsolesSettings) {
  const std::vector<size_t> unpatched = Play(kAsOnTheConsole, false);
  EXPECT_EQ(Play(kAsOnTheConsole, true), unpatched);
  EXPECT_NE(Play({}, true), unpatched);
}

}  // namespace
