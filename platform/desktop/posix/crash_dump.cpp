/*
 * Writes a backtrace of the crashing thread or, when nothing has crashed, of the thread that last
 * installed the handler. A thread can only walk its own stack, so the second case sends that
 * thread a signal and waits for its handler to fill the shared sample. InstallCrashHandler has to
 * run before either kind of dump.
 */
#include "platform/desktop/crash_dump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <utility>

namespace platform {
namespace {

constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSampleSignal = SIGUSR2;
constexpr auto kSampleTimeout = std::chrono::seconds(2);

struct Backtrace {
  std::array<void*, 128> frames;
  int depth = 0;

  void Take() { depth = backtrace(frames.data(), static_cast<int>(frames.size())); }
};

void (*crashHandler)(const Crash&) = nullptr;
std::array<struct sigaction, NSIG> previousActions;
// A stack overflow leaves the handler no room on the thread's own stack.
std::array<char, 1 << 17> handlerStack;

pthread_t watchedThread;
Backtrace sample;
std::atomic<bool> sampled;

void OnCrashSignal(int number, siginfo_t* info, void* context) {
  // The address means something only for a fault that the kernel raised, which has a positive
  // si_code.
  crashHandler({static_cast<std::uint32_t>(number), info->si_code > 0 ? info->si_addr : nullptr, context});
  // The signal is blocked while its handler runs, so the raised one arrives on return and meets
  // the restored action.
  sigaction(number, &previousActions[static_cast<std::size_t>(number)], nullptr);
  raise(number);
}

void OnSampleSignal(int) {
  // The interrupted code may be about to read errno.
  const int savedError = errno;
  sample.Take();
  sampled = true;
  errno = savedError;
}

Backtrace SampleWatchedThread() {
  sampled = false;
  pthread_kill(watchedThread, kSampleSignal);
  const auto deadline = std::chrono::steady_clock::now() + kSampleTimeout;
  while (!sampled && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A thread that doesn't answer within 2 s gives an empty trace.
  return sampled ? sample : Backtrace();
}

}  // namespace

void InstallCrashHandler(void (*handler)(const Crash&)) {
  watchedThread = pthread_self();
  // A later call changes only the handler and the watched thread. Repeating the rest would save
  // our own handler as the previous action.
  if (std::exchange(crashHandler, handler)) return;
  // The first backtrace loads the unwinder, which a signal handler must not do.
  sample.Take();

  const stack_t stack{.ss_sp = handlerStack.data(), .ss_size = handlerStack.size()};
  sigaltstack(&stack, nullptr);
  struct sigaction onCrash {};
  onCrash.sa_sigaction = OnCrashSignal;
  onCrash.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (const int number : kCrashSignals)
    sigaction(number, &onCrash, &previousActions[static_cast<std::size_t>(number)]);

  struct sigaction onSample {};
  onSample.sa_handler = OnSampleSignal;
  // Sampling should not make the watched thread's system calls fail with EINTR.
  onSample.sa_flags = SA_RESTART;
  sigaction(kSampleSignal, &onSample, nullptr);
}

bool WriteDumpFile(const std::filesystem::path& path, const Crash* crash) {
  // Without our handler in place, the sample signal would end the process.
  if (!crashHandler) return false;
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return false;

  Backtrace trace;
  char heading[96];
  int length = 0;
  if (crash) {
    trace.Take();
    length = std::snprintf(heading, sizeof heading, "signal %u at %p\n", crash->code, crash->address);
  } else {
    trace = SampleWatchedThread();
    length = std::snprintf(heading, sizeof heading, "the main thread\n");
  }
  const bool written = write(file, heading, static_cast<std::size_t>(length)) == length;
  // Writes straight to the file without malloc, whose heap may be broken after a crash.
  backtrace_symbols_fd(trace.frames.data(), trace.depth, file);
  return close(file) == 0 && written;
}

}  // namespace platform
