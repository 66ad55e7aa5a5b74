/*
 * Starts child processes with fork and exec, waits for them and ends them. Start prepares the
 * arguments, forks, and learns through a pipe whether exec worked. The State it creates owns the
 * child's id; Collect is the one place that reaps the child and records its exit code, and both
 * forms of Wait and the destructor go through it.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <limits>
#include <thread>

#include "platform/command_line.h"
#include "platform/posix/posix.h"

namespace platform {
namespace {

// A child killed by signal 9 reports 128 + 9 = 137, as shells do.
constexpr uint32_t kSignalExitBase = 128;
constexpr std::chrono::milliseconds kPollInterval{2};

// Between fork and exec, so it makes only calls that are safe in a signal handler. Returns only on failure.
void BecomeProgram(const ProcessOptions& options, char* const* argv, pid_t parent) {
  if (options.lifetime == Lifetime::Tied) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before prctl took effect, and then no signal would come; a changed
    // parent id shows that.
    if (getppid() != parent) _exit(1);
  }
  if (options.lifetime == Lifetime::Detached) setsid();
  // Marks the descriptors instead of closing them, since the report pipe is still needed if exec
  // fails.
  close_range(STDERR_FILENO + 1, ~0u, CLOSE_RANGE_CLOEXEC);
  if (options.workingFolder.empty() || chdir(options.workingFolder.c_str()) == 0) execv(argv[0], argv);
}

}  // namespace

struct Process::State {
  pid_t id;
  bool tied;
  bool ended = false;
  std::optional<uint32_t> exitCode;  // none when it could not be told

  ~State() {
    if (tied) Kill();
    // A tied child has just been killed, so waiting for it is short. Another one may run on, so it
    // is reaped only if it has already ended.
    Collect(tied ? 0 : WNOHANG);
  }

  void Kill() const {
    // Once reaped, the id may belong to a different process, which must not be hit.
    if (!ended) kill(id, SIGKILL);
  }

  // Whether it has ended.
  bool Collect(int flags) {
    int status = 0;
    if (ended) return true;
    const pid_t collected = posix::Retry([&] { return waitpid(id, &status, flags); });
    if (collected == 0) return false;
    // A failed waitpid also counts as ended, without an exit code, or Wait would loop on it.
    ended = true;
    if (collected > 0 && !ExitCodeHidden()) {
      exitCode = WIFSIGNALED(status) ? kSignalExitBase + WTERMSIG(status) : WEXITSTATUS(status);
    }
    return true;
  }
};

Result<Process> Process::Start(const ProcessOptions& options) {
  std::error_code ignored;
  std::vector<std::string> words = SplitArguments(options.commandLine);
  // The path is made absolute because the child changes its folder before exec.
  words.insert(words.begin(), std::filesystem::absolute(options.program, ignored));
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // The pointers lead into the strings in words, which must stay unchanged until exec. This is
  // done before fork because the child may not allocate.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // A successful exec closes this pipe; a failure sends its error code through it.
  int report[2];
  if (pipe2(report, O_CLOEXEC) < 0) return Status::LastError();
  const pid_t parent = getpid();
  const pid_t id = fork();
  if (id == 0) {
    BecomeProgram(options, argv.data(), parent);
    const int error = errno;
    _exit(write(report[1], &error, sizeof error) < 0 ? 126 : 127);
  }
  int error = id < 0 ? errno : 0;
  // The parent's copy of the write end must go first, or the read below would never see the pipe
  // close.
  close(report[1]);
  // Blocks until exec succeeds or fails. Success closes the pipe, so the read returns 0 bytes and
  // error stays 0.
  if (id > 0) posix::Retry([&] { return read(report[0], &error, sizeof error); });
  close(report[0]);
  if (id < 0) return Status(error);

  Process process(std::unique_ptr<State>(new State{id, options.lifetime == Lifetime::Tied}));
  if (error == 0) return process;
  // The child has failed to become the program and is exiting; this reaps it.
  process.Wait();
  return Status(error);
}

Result<Process> Process::StartThroughShell(const std::string&, const std::string&) { return Status(ENOSYS); }

Process::Process(std::unique_ptr<State> state) : state_(std::move(state)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;
Process::~Process() = default;

uint32_t Process::Id() const { return state_->id; }

std::optional<uint32_t> Process::Wait(std::chrono::milliseconds timeout, uint32_t unreadable) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The child is checked before the clock, so a timeout of zero still notices one that has ended.
  while (!state_->Collect(WNOHANG)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
  return state_->exitCode.value_or(unreadable);
}

uint32_t Process::Wait() {
  state_->Collect(0);
  return state_->exitCode.value_or(0);
}

void Process::Terminate() { state_->Kill(); }

uint32_t CurrentProcessId() { return getpid(); }

bool ProcessRunning(uint32_t id) {
  // A negative pid would name a group of processes.
  if (id == 0 || id > static_cast<uint32_t>(std::numeric_limits<pid_t>::max())) return false;
  // Signal 0 is not delivered, only checked. EPERM means that the process exists but belongs to
  // another user.
  return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

// Skips exit handlers and static destructors, and leaves stream buffers unflushed.
void EndCurrentProcess(uint32_t exitCode) { _exit(static_cast<int>(exitCode)); }

}  // namespace platform
