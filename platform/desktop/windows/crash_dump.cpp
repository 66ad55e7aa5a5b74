/*
 * Passes exceptions that nothing in the process handled to one installed handler, and writes
 * minidumps. `InstallCrashHandler` has to run first: it finds the dump function in dbghelp.dll,
 * without which `WriteDumpFile` only returns false. The handler and the earlier filter are kept in
 * globals, since the system calls the filter with nothing but the exception.
 */
#include "platform/desktop/crash_dump.h"

#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>

#include <utility>

#include "platform/windows/win32.h"

namespace platform {
namespace {

constexpr auto kDumpType = static_cast<MINIDUMP_TYPE>(MiniDumpWithHandleData | MiniDumpWithUnloadedModules |
                                                      MiniDumpWithIndirectlyReferencedMemory |
                                                      MiniDumpWithProcessThreadData | MiniDumpWithThreadInfo);

decltype(&MiniDumpWriteDump) writeMiniDump = nullptr;
void (*crashHandler)(const Crash&) = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

LONG WINAPI FilterException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  crashHandler({record.ExceptionCode, record.ExceptionAddress, pointers});
  // The filter that was there before still decides what happens next.
  return previousFilter ? previousFilter(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void InstallCrashHandler(void (*handler)(const Crash&)) {
  // Loaded now and never freed: a crashing process is in no state to load a library.
  if (const HMODULE library = LoadLibraryW(L"dbghelp.dll")) {
    writeMiniDump = reinterpret_cast<decltype(writeMiniDump)>(
        reinterpret_cast<void*>(GetProcAddress(library, "MiniDumpWriteDump")));
  }
  // Only the first installation registers the filter. Registering again would return
  // `FilterException` as the previous filter, which would then call itself without end.
  if (!std::exchange(crashHandler, handler)) previousFilter = SetUnhandledExceptionFilter(FilterException);
}

bool WriteDumpFile(const std::filesystem::path& path, const Crash* crash) {
  if (!writeMiniDump) return false;
  const win32::UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return false;

  // The record names the calling thread, so with a crash this must run on the thread that crashed.
  MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(),
                                           crash ? static_cast<EXCEPTION_POINTERS*>(crash->context) : nullptr, FALSE};
  return writeMiniDump(GetCurrentProcess(), GetCurrentProcessId(), file.get(), kDumpType, crash ? &exception : nullptr,
                       nullptr, nullptr);
}

}  // namespace platform
