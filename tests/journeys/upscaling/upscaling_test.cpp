// The temporal upscalers and frame generation in the real program, on the demo's concert.
#include <gmock/gmock.h>

#include <cmath>

#include "base/build_info.h"
#include "platform/file_system.h"
#include "tests/support/game/game_program.h"

namespace {

using namespace testing;
using test::Screenshot;

constexpr int kWidth = 640, kHeight = 360;
constexpr uint32_t kGeneratedMarker = 0xFF00FF;

std::vector<std::string> Flags(std::vector<std::string> flags) {
  flags.insert(flags.end(), {"--lumabridge=true", "--fullscreen=false", "--window_width=" + std::to_string(kWidth),
                             "--window_height=" + std::to_string(kHeight), "--lumabridge_resolution_scale=0.5"});
  return flags;
}

void InstallDoubles(const test::GameInstallation& game) {
  test::WriteFile(game / build::kGameProgram, test::ReadFile(test::BuildFolder() / "doubles" / build::kGameProgram));
}

TEST(Upscaling, WithoutTheVendorsLibrariesEachModeFallsBackAndSaysSo) {
  const test::GameInstallation game;
  const auto run = [&](const char* mode) {
    const test::GameResult result = game.Run(Flags({mode, "--lumabridge_frame_generation=true", "--standin_frames=2"}));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_THAT(result.log, AllOf(HasSubstr("not available, SMAA instead"), HasSubstr("frame generation needs DLSS")));
    return result.log;
  };
  EXPECT_THAT(run("--lumabridge_antialiasing=dlaa"), HasSubstr("DLSS: not available on this GPU or driver"));
  EXPECT_THAT(run("--lumabridge_antialiasing=fsr_quality"), HasSubstr("is not next to the game's executable"));
  test::WriteFile(game / "amd_fidelityfx_vk.dll", "MZ");
  EXPECT_THAT(run("--lumabridge_antialiasing=fsr_native"), HasSubstr("cannot call amd_fidelityfx_vk.dll"));
}

}  // namespace
