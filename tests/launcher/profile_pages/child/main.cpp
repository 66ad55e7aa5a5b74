// A program that is no use as the game: it leaves "ran" in its working folder, then fails, or hangs if "hang" is there.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

int main() {
  std::ofstream("ran").put('.');
  if (std::filesystem::exists("hang")) std::this_thread::sleep_for(std::chrono::minutes(2));
  return 3;
}
