/*
 * Reserves address space without access, then opens parts of it by changing protection or by
 * mapping shared memory over it. The objects own their whole range and unmap it in one go. The
 * signal handler passes faults to FaultHandler::Dispatch and steps aside for those that nobody
 * claims.
 */
#include "platform/virtual_memory.h"

#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {
namespace {

struct sigaction gFormerAction;

uint8_t* ReserveAddressSpace(size_t size) {
  void* data = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return data == MAP_FAILED ? nullptr : static_cast<uint8_t*>(data);
}

bool MapViews(uint8_t* data, const AliasedMemory::Layout& layout) {
  const int file = memfd_create("aliased memory", MFD_CLOEXEC);
  if (file < 0) return false;
  bool mapped = ftruncate(file, static_cast<off_t>(layout.viewSize)) == 0;
  for (size_t view = 0; mapped && view < layout.viewCount; ++view) {
    // MAP_FIXED replaces the reservation in place. Each view maps the file from offset 0, so a
    // write through one shows in all.
    mapped = mmap(data + layout.ViewOffset(view), layout.viewSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, file,
                  0) != MAP_FAILED;
  }
  // The mappings keep the memory alive without the descriptor.
  close(file);
  return mapped;
}

}  // namespace

std::unique_ptr<ReservedMemory> ReservedMemory::Reserve(size_t size) {
  uint8_t* data = ReserveAddressSpace(size);
  return std::unique_ptr<ReservedMemory>(data ? new ReservedMemory(data, size) : nullptr);
}

ReservedMemory::~ReservedMemory() { munmap(data_, size_); }

std::unique_ptr<AliasedMemory> AliasedMemory::Create(const Layout& layout) {
  uint8_t* data = ReserveAddressSpace(layout.TotalSize());
  if (!data) return nullptr;
  // Owned before the views are mapped, so a failure there still unmaps the range.
  std::unique_ptr<AliasedMemory> memory(new AliasedMemory(data, layout));
  return MapViews(data, layout) ? std::move(memory) : nullptr;
}

AliasedMemory::~AliasedMemory() { munmap(data_, layout_.TotalSize()); }

bool CommitPages(void* address, size_t size) { return SetPagesWritable(address, size, true); }

bool SetPagesWritable(void* address, size_t size, bool writable) {
  return mprotect(address, size, writable ? PROT_READ | PROT_WRITE : PROT_READ) == 0;
}

bool ReadOwnMemory(const void* source, void* target, size_t size) {
  const iovec from{const_cast<void*>(source), size};
  const iovec to{target, size};
  // The kernel does the copying, so an unreadable page gives an error or a short count instead of
  // a signal.
  return process_vm_readv(getpid(), &to, 1, &from, 1, 0) == static_cast<ssize_t>(size);
}

void FaultHandler::InstallSystemHandler() {
  struct sigaction action {};
  action.sa_flags = SA_SIGINFO;
  action.sa_sigaction = [](int signal, siginfo_t* info, void*) {
    // The handler can interrupt code that is about to read errno.
    const int savedErrno = errno;
    if (!Dispatch(info->si_addr)) {
      // A real fault happens again and reaches the former handler; a signal that was sent has to be sent again.
      sigaction(signal, &gFormerAction, nullptr);
      // Codes up to 0 mark a signal sent by a process. SIGSEGV is blocked while this handler runs,
      // so the raised one arrives after it returns.
      if (info->si_code <= 0) raise(signal);
    }
    errno = savedErrno;
  };
  sigaction(SIGSEGV, &action, &gFormerAction);
}

}  // namespace platform
