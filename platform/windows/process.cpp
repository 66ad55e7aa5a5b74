/*
 * Starts processes directly or through the shell, waits for them and ends them. Process owns a
 * State with the process handle and, for a tied child, a job whose closing kills that child. Start
 * creates a tied child suspended, puts it in the job and only then lets it run. Wait returns the
 * exit code, or nothing while the process is still running at the timeout.
 */
#include "platform/process.h"

#include "platform/windows/win32.h"
// After windows.h, which it needs.
#include <shellapi.h>

namespace platform {
namespace {

using win32::UniqueHandle;

// A job that kills the process when its last handle closes; none when the system refuses one.
UniqueHandle Tie(HANDLE process) {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  // If the process can't be assigned, the empty job closes here and the process goes on untied.
  return AssignProcessToJobObject(job.get(), process) ? std::move(job) : nullptr;
}

bool Create(const ProcessOptions& options, DWORD flags, PROCESS_INFORMATION& created) {
  // The quotes keep a program path with spaces in one piece. The arguments follow the closing
  // quote directly, so commandLine must bring its own leading space.
  std::wstring line = L'"' + options.program.native() + L'"' + win32::Wide(options.commandLine);
  STARTUPINFOW startup = {.cb = sizeof startup};
  // CreateProcessW may write to the command line, so it gets a string of its own that isn't const.
  return CreateProcessW(options.program.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        options.workingFolder.empty() ? nullptr : options.workingFolder.c_str(), &startup, &created);
}

}  // namespace

struct Process::State {
  UniqueHandle process;
  // Null unless the process is tied and the job could be set up. Destroying the State closes this
  // handle and, with it, ends the child.
  UniqueHandle job;
  DWORD id;
};

Result<Process> Process::Start(const ProcessOptions& options) {
  const bool tied = options.lifetime == Lifetime::Tied;
  // Suspended, a tied child can't run or start children of its own before it is in the job.
  const DWORD flags = (tied ? CREATE_SUSPENDED : 0) | (options.hidden ? CREATE_NO_WINDOW : 0);
  PROCESS_INFORMATION created;
  // Only a detached process tries to leave the job this process may be in. If that job forbids it,
  // the call fails and the next line starts the process without the flag; for the other lifetimes
  // the next line makes the only attempt.
  const bool brokeAway =
      options.lifetime == Lifetime::Detached && Create(options, flags | CREATE_BREAKAWAY_FROM_JOB, created);
  if (!brokeAway && !Create(options, flags, created)) return Status::LastError();

  // Owned here so that the thread's handle closes on return; the process doesn't depend on it.
  const UniqueHandle thread(created.hThread);
  auto state = std::make_unique<State>(UniqueHandle(created.hProcess), nullptr, created.dwProcessId);
  if (tied) {
    state->job = Tie(created.hProcess);
    // Runs even when Tie failed, or the child would stay suspended forever.
    ResumeThread(thread.get());
  }
  return Process(std::move(state));
}

Result<Process> Process::StartThroughShell(const std::string& programName, const std::string& commandLine) {
  const std::wstring program = win32::Wide(programName), parameters = win32::Wide(commandLine);
  SHELLEXECUTEINFOW request = {};
  request.cbSize = sizeof request;
  // Without this flag the shell doesn't hand over a process handle, which Wait and Terminate need.
  request.fMask = SEE_MASK_NOCLOSEPROCESS;
  request.lpVerb = L"open";
  request.lpFile = program.c_str();
  request.lpParameters = parameters.c_str();
  request.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&request) || !request.hProcess) return Status::LastError();
  return Process(std::make_unique<State>(UniqueHandle(request.hProcess), nullptr, GetProcessId(request.hProcess)));
}

Process::Process(std::unique_ptr<State> state) : state_(std::move(state)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;
// Defaulted here, where State is complete, since deleting it through the unique_ptr requires that.
// A Process that was moved from has no state and may only be assigned to or destroyed.
Process::~Process() = default;

uint32_t Process::Id() const { return state_->id; }

// `unreadable` is returned when the process isn't known to be running but its exit code can't be
// had.
std::optional<uint32_t> Process::Wait(std::chrono::milliseconds timeout, uint32_t unreadable) {
  if (WaitForSingleObject(state_->process.get(), static_cast<DWORD>(timeout.count())) == WAIT_TIMEOUT) return {};
  DWORD code = 0;
  return !ExitCodeHidden() && GetExitCodeProcess(state_->process.get(), &code) ? code : unreadable;
}

// INFINITE survives the trip through milliseconds and back to DWORD, so this wait can't time out
// and the optional has a value.
uint32_t Process::Wait() { return *Wait(std::chrono::milliseconds(INFINITE)); }

// The system may return before the process is gone; call Wait to be sure that it has ended.
void Process::Terminate() { TerminateProcess(state_->process.get(), 1); }

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessRunning(uint32_t id) {
  const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
  // Being denied access shows that a process with this id exists, so it counts as running.
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  // An id can still be opened after its process ended, as long as someone holds a handle to it.
  // The handle is signalled by then, so only a timeout means that it runs.
  return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

void EndCurrentProcess(uint32_t exitCode) {
  // Ends the process at once, without running exit handlers or telling the DLLs.
  TerminateProcess(GetCurrentProcess(), exitCode);
  ExitProcess(exitCode);  // only if the system refused the first
}

}  // namespace platform
