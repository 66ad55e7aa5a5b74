/*
 * Loads a built executable into one runtime, first whole and then cut or overwritten, and compares
 * the title that the kernel state holds afterwards.
 */
#include <rex/runtime.h>
#include <rex/system/kernel_state.h>

#include "base/build_info.h"
#include "tests/support/corruption.h"
#include "tests/support/files.h"

namespace rex {
namespace {

// The game's executable, whose title the runtime reads from its header.
TEST(Corruption, ExecutableTitle) {
  const test::TempFolder game;
  Runtime runtime({.gameData = game.Path()});
  constexpr GuestFunctionEntry kNoFunctions{};
  ASSERT_FALSE(Failed(runtime.Setup({.imageBase = 0x82000000, .imageSize = 0x1000, .functionMap = &kNoFunctions}, {})));
  const std::string executable = test::ReadFile(test::BuildFolder() / "standin_game/default.xex");
  // Each variant replaces the same file in the game folder. Only the whole one must return true;
  // for damaged ones it is enough that loading returns.
  test::CutAndCorrupt(base::AsBytes(executable), [&](base::ByteSpan bytes) {
    test::WriteFile(game / "default.xex", bytes);
    return !Failed(runtime.LoadXexImage("game:\\default.xex")) && system::kernel_state()->title_id() == build::kTitleId;
  });
}

}  // namespace
}  // namespace rex
