// The rate that the game runs at, and the arithmetic that carries its 60 Hz steps over to it. Rates are in Hz.
#pragma once

#include <cmath>

namespace sl2 {

inline constexpr double kConsoleRate = 60;

// Each thread reads it from the flags at most once a second.
[[nodiscard]] double GetDisplayRate();

// Whether steps written for the console need adapting at that rate.
[[nodiscard]] constexpr bool IsAboveConsoleRate(double rate) { return rate > 60.5; }

// The smoothing weight that does in one frame what `weight` does in `frames` of them.
[[nodiscard]] inline double WeightOverFrames(double weight, double frames) { return 1 - std::pow(1 - weight, frames); }

// Adds one frame's share of a console frame to the accumulator and takes the whole steps out of it: at most four.
[[nodiscard]] int TakeConsoleSteps(double& accumulator, double rate);

}  // namespace sl2
