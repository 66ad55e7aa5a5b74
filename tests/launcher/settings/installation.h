/*
 * Describes a made-up computer and keeps its options file in a temporary folder, so that settings
 * can be loaded without asking the real machine.
 */
#pragma once

#include <ostream>

#include "launcher/settings/option_map.h"
#include "launcher/settings/settings.h"
#include "tests/support/files.h"

namespace platform {
// Must stay in the namespace of PixelSize, where GoogleTest finds it by argument-dependent lookup.
inline void PrintTo(const PixelSize& size, std::ostream* out) { *out << size.width << 'x' << size.height; }
}  // namespace platform

namespace launcher {

inline platform::Monitor MonitorOf(Size size, std::string name = "Desk") {
  return {.name = std::move(name),
          .size = size,
          .work_area = {size.width, size.height - 40},
          .modes = {{800, 600}, {1280, 720}, {1600, 900}, {1920, 1080}, size}};
}

inline Machine PcWith(Size screen) { return {{MonitorOf(screen)}, {{"Fast card", 0x10DE, 0x2782}}, true}; }

// A launcher's folder on a machine that the test describes.
struct Installation {
  test::TempFolder folder;
  Machine machine = PcWith({1920, 1080});

  [[nodiscard]] LauncherSettings Load() const { return LauncherSettings(folder.Path(), machine); }
  // The file stays, so a later Load() without text reads these options again.
  [[nodiscard]] LauncherSettings Load(std::string_view options) const {
    test::WriteFile(folder / "sl2_options.toml", options);
    return Load();
  }
  [[nodiscard]] std::string OptionsFile() const { return test::ReadFile(folder / "sl2_options.toml"); }
};

}  // namespace launcher
