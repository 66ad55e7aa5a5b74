#pragma once

// The numbers under which the files are embedded; CMakeLists.txt beside this file lists them.
namespace launcher {

inline constexpr int kFirstFontResource = 201;  // seven faces, in the order of ui::Font
inline constexpr int kBackgroundArtResource = 213;

}  // namespace launcher
