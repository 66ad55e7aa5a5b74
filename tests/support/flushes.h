#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace test {

// The files that a piece of work wrote and then moved, by destination in the order of the moves, told apart by whether
// their bytes were flushed after the last write and before the move. After a power cut, a file moved unflushed can
// stand under its final name with its bytes lost.
struct MovedFiles {
  std::vector<std::filesystem::path> flushed;
  std::vector<std::filesystem::path> unflushed;
};

// Runs the work, which may use other threads, and notes what the whole process does to its files meanwhile.
MovedFiles WatchMoves(const std::function<void()>& work);

}  // namespace test
