/*
 * Provides the guest's memory from one reserved space in which physical memory shows up in several
 * views, and reports writes to watched physical pages. Watching a page makes it read-only in the
 * guest's views. A write there faults into OnFault, and Invalidate then asks the listeners and
 * lifts the protection, so that the write succeeds when it is made again. The mirror is never
 * protected, so writes through physicalBase_ raise no fault and need an explicit Invalidate.
 */
#include <rex/logging.h>
#include <rex/memory/memory.h>
#include <rex/thread.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <vector>

#include "base/bytes.h"
#include "platform/virtual_memory.h"

namespace rex::memory {
namespace {

// The guest's three views, then the mirror, which lies just above the guest's 4 GiB.
constexpr size_t kGuestViews = 3;
constexpr platform::AliasedMemory::Layout kLayout{kPhysicalViewA0, kPhysicalSize, kGuestViews + 1};
constexpr uint32_t kPhysicalPages = kPhysicalSize / kPageSize;

constexpr uint32_t kVirtualHeapStart = 0x40000000;
constexpr uint32_t kVirtualHeapEnd = 0x80000000;
// Physical address 0 would read as a null pointer in a packet.
constexpr uint32_t kPhysicalHeapStart = 0x10000;

// Half open: `end` is the first page after the range.
struct PageRange {
  uint32_t first;
  uint32_t end;

  // The physical pages that the bytes touch.
  static PageRange Around(uint32_t address, uint32_t length) {
    // The sum is made in 64 bits so that it can't wrap. Two bytes that start on the last byte of
    // page 0 give {0, 2}; a length of 0 gives an end of 0, over which the loops do nothing.
    const uint64_t end = length == 0 ? 0 : base::AlignUp<uint64_t>(uint64_t{address} + length, kPageSize) / kPageSize;
    return {address / kPageSize, static_cast<uint32_t>(std::min<uint64_t>(end, kPhysicalPages))};
  }
};

}  // namespace

// Everything here is guarded by the global critical region.
struct Memory::State {
  struct Listener {
    PhysicalMemoryInvalidationCallback callback;
    void* context;
  };

  explicit State(std::unique_ptr<platform::AliasedMemory> memory) : space(std::move(memory)) {}

  void SetWatched(PageRange pages, bool watch);
  void Invalidate(PageRange pages, bool exact);
  static bool OnFault(void* context, const void* address);

  std::unique_ptr<platform::AliasedMemory> space;
  std::vector<bool> watched = std::vector<bool>(kPhysicalPages);
  std::list<Listener> listeners;
  std::map<uint32_t, uint32_t> physicalAllocations;  // size by physical address
  uint32_t virtualHeapTop = kVirtualHeapStart;
  // Declared last, so it is made after the members that OnFault uses and destroyed before them.
  platform::FaultHandler faultHandler{OnFault, this};
};

// Changes the protection of each run of pages that is not yet as asked, in one call for each view.
void Memory::State::SetWatched(PageRange pages, bool watch) {
  // For pages 4 to 7 with page 6 already as asked, the first round changes 4 and 5 in one run, the
  // loop's own step passes over 6, and the second round changes 7.
  for (uint32_t page = pages.first; page < pages.end; ++page) {
    const uint32_t runStart = page;
    while (page < pages.end && watched[page] != watch) watched[page++] = watch;
    for (size_t view = 0; page > runStart && view < kGuestViews; ++view) {
      platform::SetPagesWritable(space->data() + kLayout.ViewOffset(view) + size_t{runStart} * kPageSize,
                                 size_t{page - runStart} * kPageSize, !watch);
    }
  }
}

void Memory::State::Invalidate(PageRange pages, bool exact) {
  const auto first = watched.begin() + pages.first, end = watched.begin() + pages.end;
  // With no watched page in the range the listeners are not called at all.
  if (std::find(first, end, true) == end) return;

  // The watch is lifted from what every listener can spare, so that a burst of writes costs one fault.
  PageRange spared{0, kPhysicalPages};
  for (const Listener& listener : listeners) {
    const auto [start, length] =
        listener.callback(listener.context, pages.first * kPageSize, (pages.end - pages.first) * kPageSize, exact);
    const PageRange answer = PageRange::Around(start, length);
    // Only pages that all listeners give up remain: answers of pages 0 to 15 and 8 to 31 leave 8
    // to 15.
    spared = {std::max(spared.first, answer.first), std::min(spared.end, answer.end)};
  }
  // Still the whole memory when there are no listeners or each of them answered with everything.
  // That must not lift every watch, so only the pages asked about are released.
  const bool nobodyNamedARange = spared.first == 0 && spared.end == kPhysicalPages;
  if (!exact && !nobodyNamedARange) SetWatched(spared, false);
  // Done whatever the listeners answered, as a write that faulted could otherwise never get
  // through.
  SetWatched(pages, false);
}

bool Memory::State::OnFault(void* context, const void* address) {
  auto& state = *static_cast<State*>(context);
  const uintptr_t offset =
      reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(state.space->data() + kLayout.ViewOffset(0));
  // The subtraction is unsigned, so an address below the first view wraps to a huge offset and
  // this one test rejects both sides. False says that the fault is not ours.
  if (offset >= kGuestViews * kPhysicalSize) return false;

  // When another thread has lifted the watch meanwhile, the write only has to be made again.
  const auto lock = thread::AcquireGlobalLock();
  // The mask folds the guest's views onto one physical address; a single byte is enough to name
  // its page.
  state.Invalidate(PageRange::Around(offset & kPhysicalMask, 1), false);
  return true;
}

std::unique_ptr<Memory> Memory::Create() {
  auto space = platform::AliasedMemory::Create(kLayout);
  if (!space) {
    LogError("[memory] The guest's address space could not be reserved");
    return nullptr;
  }
  return std::unique_ptr<Memory>(new Memory(std::make_unique<State>(std::move(space))));
}

Memory::Memory(std::unique_ptr<State> state)
    : state_(std::move(state)),
      virtualBase_(state_->space->data()),
      physicalBase_(virtualBase_ + kLayout.ViewOffset(kGuestViews)) {}

Memory::~Memory() = default;

uint32_t Memory::GetPhysicalAddress(uint32_t address) const {
  if (address < kPhysicalViewA0) return kUnmapped;
  // From kPhysicalViewE0 on, the physical address lies one page above the offset in the view, so
  // the sum can pass the end of memory; such an address is unmapped.
  const uint32_t physical = (address & kPhysicalMask) + (address >= kPhysicalViewE0 ? kPageSize : 0);
  return physical < kPhysicalSize ? physical : kUnmapped;
}

// The heap only grows: nothing is handed back, and its top moves only after the pages are
// committed. A size of 1 takes one page and leaves one out, so the next allocation starts two
// pages on.
uint32_t Memory::AllocateVirtual(uint32_t size) {
  const auto lock = thread::AcquireGlobalLock();
  const uint32_t address = state_->virtualHeapTop;
  // The page left out after each allocation catches what runs past its end.
  const uint64_t top = address + base::AlignUp<uint64_t>(size, kPageSize) + kPageSize;
  if (size == 0 || top > kVirtualHeapEnd || !AllocateFixed(address, size)) return 0;
  state_->virtualHeapTop = static_cast<uint32_t>(top);
  return address;
}

bool Memory::AllocateFixed(uint32_t address, uint32_t size) {
  // Whole pages are committed, from the one that holds the first byte to the one that holds the
  // last.
  const uint64_t start = address / kPageSize * kPageSize;
  const uint64_t end = base::AlignUp<uint64_t>(uint64_t{address} + size, kPageSize);
  return end <= kPhysicalViewA0 && platform::CommitPages(virtualBase_ + start, end - start);
}

uint32_t Memory::AllocatePhysical(uint32_t size, uint32_t alignment) {
  const auto lock = thread::AcquireGlobalLock();
  const uint64_t length = base::AlignUp<uint64_t>(size, kPageSize);
  const uint64_t step = base::AlignUp<uint64_t>(std::max(alignment, 1u), kPageSize);
  uint64_t candidate = base::AlignUp<uint64_t>(kPhysicalHeapStart, step);
  // First fit: the map is sorted by address, so the first gap that is long enough wins. With an
  // alignment of 0x100000 and a block of 0x10000 bytes at 0x100000, the candidate moves from
  // 0x100000 to 0x200000.
  for (const auto& [takenAddress, takenSize] : state_->physicalAllocations) {
    if (candidate + length <= takenAddress) break;
    candidate = std::max(candidate, base::AlignUp<uint64_t>(takenAddress + takenSize, step));
  }
  if (length == 0 || candidate + length > kPhysicalSize) return 0;

  const auto address = static_cast<uint32_t>(candidate);
  state_->physicalAllocations[address] = static_cast<uint32_t>(length);
  std::memset(physicalBase_ + address, 0, length);
  // The clearing went through the unprotected mirror, so listeners must be told here. Being exact,
  // it leaves the watch on neighbouring pages.
  state_->Invalidate(PageRange::Around(address, size), true);
  return kPhysicalViewA0 | address;
}

void Memory::ReleasePhysical(uint32_t address) {
  const auto lock = thread::AcquireGlobalLock();
  // Any view's address will do, but it must be the start of an allocation; for others the
  // extracted node is empty and nothing happens.
  if (const auto released = state_->physicalAllocations.extract(GetPhysicalAddress(address))) {
    state_->Invalidate(PageRange::Around(released.key(), released.mapped()), true);
  }
}

void* Memory::RegisterPhysicalMemoryInvalidationCallback(PhysicalMemoryInvalidationCallback callback, void* context) {
  const auto lock = thread::AcquireGlobalLock();
  // The handle is the address of the list's element, which stays put while other listeners come
  // and go.
  return &state_->listeners.emplace_back(State::Listener{callback, context});
}

void Memory::UnregisterPhysicalMemoryInvalidationCallback(void* handle) {
  const auto lock = thread::AcquireGlobalLock();
  state_->listeners.remove_if([&](const State::Listener& listener) { return &listener == handle; });
}

void Memory::EnablePhysicalMemoryAccessCallbacks(uint32_t physicalAddress, uint32_t length) {
  const auto lock = thread::AcquireGlobalLock();
  // A watch lasts until the next invalidation of its page and must then be asked for again. Pages
  // already watched cost no protection call.
  state_->SetWatched(PageRange::Around(physicalAddress, length), true);
}

}  // namespace rex::memory
