#pragma once

#include <cstdint>
#include <filesystem>

// Dumps of this process: minidumps on Windows, a backtrace as text elsewhere.
namespace platform {

struct Crash {
  std::uint32_t code = 0;  // the exception code, or the signal's number
  void* address = nullptr;
  void* context = nullptr;
};

// The handler runs on the crashing thread; afterwards the crash takes the course it would have taken without it.
// Call it on the thread whose stack matters in a dump that no crash caused.
void InstallCrashHandler(void (*handler)(const Crash&));

// False when the file can't be written, or the system's dump library is missing.
[[nodiscard]] bool WriteDumpFile(const std::filesystem::path& path, const Crash* crash);

}  // namespace platform
