#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/status.h"

namespace platform {

enum class Lifetime {
  Independent,  // outlives its parent and its Process object
  Tied,         // killed when the parent ends or its Process object goes; on POSIX also when the starting thread ends
  Detached,     // as Independent, and leaves the parent's job (its session on POSIX) where that is allowed
};

struct ProcessOptions {
  std::filesystem::path program;
  std::string commandLine;              // see command_line.h
  std::filesystem::path workingFolder;  // empty for the parent's
  Lifetime lifetime = Lifetime::Independent;
  bool hidden = false;  // no console window
};

// A child process. It inherits the environment and no open files.
class Process {
 public:
  static Result<Process> Start(const ProcessOptions& options);
  // As the Windows shell would start it: found by its name, and after asking the user when it needs more rights. The
  // command line has no leading blank here. Always a failure on POSIX.
  static Result<Process> StartThroughShell(const std::string& programName, const std::string& commandLine);

  Process(Process&&) noexcept;
  Process& operator=(Process&&) noexcept;
  ~Process();

  uint32_t Id() const;

  // The exit code once it has ended (128 + the signal's number on POSIX), or nothing when it still runs. A code that
  // the system can't tell counts as `unreadable`.
  std::optional<uint32_t> Wait(std::chrono::milliseconds timeout, uint32_t unreadable = 0);
  // 0 for a code that the system can't tell.
  uint32_t Wait();

  // Ends it at once; the exit code is 1 on Windows.
  void Terminate();

 private:
  struct State;

  explicit Process(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

uint32_t CurrentProcessId();
// Whether a process with this id still runs; this one's included. An id may be reused, so yes is only a may.
bool ProcessRunning(uint32_t id);

// Ends this process at once with the exit code, as a kill would: no destructor, exit handler or flush of buffers runs.
[[noreturn]] void EndCurrentProcess(uint32_t exitCode);

// While it lives, the system tells no exit code of a process that ends.
class ExitCodeFault {
 public:
  ExitCodeFault();
  ~ExitCodeFault();
  ExitCodeFault(const ExitCodeFault&) = delete;
  ExitCodeFault& operator=(const ExitCodeFault&) = delete;
};

// The back ends ask this before they read an exit code.
[[nodiscard]] bool ExitCodeHidden();

}  // namespace platform
