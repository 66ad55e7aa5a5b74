#include "src/options.h"

#include <gmock/gmock.h>

#include <list>

#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_flag.h"

namespace sl2 {
namespace {

using rex::cvar::GetFlagByName;
using Settings = std::vector<std::pair<const char*, const char*>>;

struct Case {
  Settings given;
  std::optional<double> displayRate;
  Settings expected;
  const char* logged;
};

// A chosen rate that the display barely reaches, or just misses, gives way to 99.75 % of the
// display's rate: 143.856 * 0.9975 = 143.49636. A display at 165 leaves room, so 144 stands, as it
// does with an unknown display rate or with vblank_follows_display set.
const Case kCases[] = {
    {{},
     60,
     {{"video_mode_refresh_rate", "60.000000"}, {"lumabridge_ao_noise_moves", "false"}},
     "does not exist: using sl2.toml"},
    {{{"sl2_frame_rate", "144"}},
     143.856,
     {{"video_mode_refresh_rate", "143.496360"}, {"lumabridge_ao_noise_moves", "true"}},
     "[options] V-Sync off: the game at 143.50 Hz, just under the display's 143.856 (144 chosen)"},
    {{{"sl2_frame_rate", "144"}}, 144, {{"video_mode_refresh_rate", "143.640000"}}, "the display's 144 (144 chosen)"},
    {{{"sl2_frame_rate", "144"}},
     165,
     {{"video_mode_refresh_rate", "144.000000"}},
     "[options] sl2_frame_rate 144: the emulated vertical blank at 144.00 Hz"},
    {{{"sl2_frame_rate", "144"}}, std::nullopt, {{"video_mode_refresh_rate", "144.000000"}}, "sl2_frame_rate=144"},
    {{{"sl2_frame_rate", "144"}, {"vblank_follows_display", "true"}},
     143.856,
     {{"video_mode_refresh_rate", "144.000000"}},
     "at 144.00 Hz"},
    {{{"draw_resolution_scale_y", "2"}, {"sl2_ultrawide", "true"}},
     60,
     {{"draw_resolution_scale_y", "1"}, {"present_letterbox", "false"}, {"gpu_backend", "any"}},
     "scale 1x2 set to 1x1"},
    {{{"draw_resolution_scale_y", "2"}, {"sl2_xenos_render_scale", "true"}, {"fullscreen", "true"}},
     60,
     {{"draw_resolution_scale_y", "2"}},
     "scale=1x2 display=borderless"},
    {{{"lumabridge", "true"}, {"draw_resolution_scale_y", "2"}, {"sl2_ultrawide", "true"}},
     60,
     {{"draw_resolution_scale_y", "2"}, {"present_letterbox", "true"}, {"gpu_backend", "vulkan"}},
     "[options] gpu_backend set to vulkan: Lumabridge draws"},
};

TEST(LauncherOptions, DeriveTheSettingsThatFollowFromThem) {
  const test::TempFolder folder;
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.logged);
    // A list builds its elements in place and never moves them, so a ScopedFlag stays where it was
    // made.
    std::list<test::ScopedFlag> flags;
    for (const char* derived :
         {"video_mode_refresh_rate", "lumabridge_ao_noise_moves", "gpu_backend", "present_letterbox"}) {
      // Entering a flag with its present value brings it under the scope too, since the load
      // rewrites it directly.
      flags.emplace_back(derived, GetFlagByName(derived));
    }
    for (const auto& [name, text] : row.given) flags.emplace_back(name, text);

    const test::LogCapture log;
    LoadLauncherOptions(folder / "sl2_options.toml", folder / "plugin", [&](int) { return row.displayRate; });
    for (const auto& [name, text] : row.expected) EXPECT_EQ(GetFlagByName(name), text) << name;
    EXPECT_THAT(log.Text(), testing::HasSubstr(row.logged));
  }
}

}  // namespace
}  // namespace sl2
