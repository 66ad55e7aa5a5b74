#pragma once

#include <cstddef>

// How many of the game's own options there are: the rows of game::kToggles and game::kChoices, and of their wording.
namespace launcher::game {

inline constexpr std::size_t kToggleCount = 16;
inline constexpr std::size_t kChoiceCount = 10;

}  // namespace launcher::game
