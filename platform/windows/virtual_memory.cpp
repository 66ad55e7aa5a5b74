/*
 * Manages address space in two forms: plain reservations, whose pages can't be touched until
 * CommitPages, and one section mapped at several addresses, so that a write through one view shows
 * in the others. ReservedMemory and AliasedMemory own their ranges and give them back on
 * destruction. The fault handler passes access violations to Dispatch, which decides whether the
 * faulting instruction runs again.
 */
#include "platform/virtual_memory.h"

#include <windows.h>

namespace platform {
namespace {

uint8_t* ReserveAddressSpace(void* address, size_t size) {
  return static_cast<uint8_t*>(VirtualAlloc(address, size, MEM_RESERVE, PAGE_NOACCESS));
}

void Unmap(uint8_t* data, const AliasedMemory::Layout& layout, size_t mappedViews) {
  // The views and the reservation in front of them were made separately and have to be released
  // separately.
  for (size_t view = 0; view < mappedViews; ++view) UnmapViewOfFile(data + layout.ViewOffset(view));
  VirtualFree(data, 0, MEM_RELEASE);
}

// A view can't be mapped into a reservation, so the room is found, given back and then taken piece by piece. Another
// thread may get in between, which makes the attempt fail.
uint8_t* TryToMap(HANDLE section, const AliasedMemory::Layout& layout) {
  uint8_t* data = ReserveAddressSpace(nullptr, layout.TotalSize());
  if (!data) return nullptr;
  VirtualFree(data, 0, MEM_RELEASE);
  // Takes back just the first reservedSize bytes; the rest stays free for the views.
  if (!ReserveAddressSpace(data, layout.reservedSize)) return nullptr;
  for (size_t view = 0; view < layout.viewCount; ++view) {
    if (!MapViewOfFileEx(section, FILE_MAP_WRITE, 0, 0, layout.viewSize, data + layout.ViewOffset(view))) {
      // The failed view's index is also the number of views mapped before it: if view 2 fails,
      // views 0 and 1 are unmapped.
      Unmap(data, layout, view);
      return nullptr;
    }
  }
  return data;
}

}  // namespace

std::unique_ptr<ReservedMemory> ReservedMemory::Reserve(size_t size) {
  uint8_t* data = ReserveAddressSpace(nullptr, size);
  return std::unique_ptr<ReservedMemory>(data ? new ReservedMemory(data, size) : nullptr);
}

ReservedMemory::~ReservedMemory() { VirtualFree(data_, 0, MEM_RELEASE); }

std::unique_ptr<AliasedMemory> AliasedMemory::Create(const Layout& layout) {
  constexpr int kAttempts = 16;
  // The size is passed as two 32-bit halves: 4 GiB is 1 and 0. The section is backed by the paging
  // file.
  const HANDLE section =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(layout.viewSize >> 32),
                         static_cast<DWORD>(layout.viewSize), nullptr);
  if (!section) return nullptr;
  uint8_t* data = nullptr;
  // Each attempt looks for a new address, so losing the range to another thread once does no harm.
  for (int attempt = 0; !data && attempt < kAttempts; ++attempt) data = TryToMap(section, layout);
  CloseHandle(section);  // the views keep it alive
  return std::unique_ptr<AliasedMemory>(data ? new AliasedMemory(data, layout) : nullptr);
}

AliasedMemory::~AliasedMemory() { Unmap(data_, layout_, layout_.viewCount); }

bool CommitPages(void* address, size_t size) { return VirtualAlloc(address, size, MEM_COMMIT, PAGE_READWRITE); }

bool SetPagesWritable(void* address, size_t size, bool writable) {
  // VirtualProtect fails without a place for the former protection, even though it isn't used
  // here.
  DWORD former = 0;
  return VirtualProtect(address, size, writable ? PAGE_READWRITE : PAGE_READONLY, &former);
}

bool ReadOwnMemory(const void* source, void* target, size_t size) {
  // An unreadable source makes this call return false, where a plain copy would raise an access
  // violation.
  return ReadProcessMemory(GetCurrentProcess(), source, target, size, nullptr);
}

void FaultHandler::InstallSystemHandler() {
  AddVectoredExceptionHandler(/*First=*/1, [](EXCEPTION_POINTERS* exception) -> LONG {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    // Element 1 holds the address that was accessed, and has this meaning for access violations,
    // so the code is checked first. Continuing repeats the instruction: Dispatch may return true
    // only after removing the cause, or the fault comes again at once.
    const bool handled = record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION &&
                         Dispatch(reinterpret_cast<const void*>(record.ExceptionInformation[1]));
    return handled ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
  });
}

}  // namespace platform
