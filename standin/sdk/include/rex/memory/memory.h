// The guest's 4 GiB address space, its 512 MiB of physical memory, and the watch on writes to that memory.
#pragma once

#include <rex/memory/guest_access.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace rex::memory {

inline constexpr uint32_t kUnmapped = 0xFFFFFFFF;

// Physical memory is always readable and writable, through all three guest views and the mirror. Addresses below the
// views can be touched only once allocated. Every operation is safe on any thread.
class Memory {
 public:
  // Called under the global critical region, on the thread that caused it, for watched physical memory that is about
  // to be written by the guest (`exact` false, whole pages) or was allocated or released (`exact` true). Returns the
  // {start, length} around it that the callee no longer needs watched; {0, 0xFFFFFFFF} leaves that to the others.
  using PhysicalMemoryInvalidationCallback = std::pair<uint32_t, uint32_t> (*)(void* context, uint32_t start,
                                                                               uint32_t length, bool exact);

  // None, with a logged error, when the address space can't be had.
  [[nodiscard]] static std::unique_ptr<Memory> Create();
  ~Memory();

  // The host address of guest address 0.
  [[nodiscard]] uint8_t* virtual_membase() const { return virtualBase_; }
  // The mirror of physical memory: no watch sees what is written through it.
  [[nodiscard]] uint8_t* physical_membase() const { return physicalBase_; }

  template <typename T = uint8_t>
  [[nodiscard]] T* TranslateVirtual(uint32_t address) const {
    return GuestPointer<T>(virtualBase_, address);
  }
  template <typename T = uint8_t>
  [[nodiscard]] T* TranslatePhysical(uint32_t physicalAddress) const {
    return reinterpret_cast<T*>(physicalBase_ + (physicalAddress & kPhysicalMask));
  }
  // kUnmapped for an address outside the views of physical memory.
  [[nodiscard]] uint32_t GetPhysicalAddress(uint32_t address) const;

  // These give whole zeroed pages and return their guest address, or 0 when there is no room.
  [[nodiscard]] uint32_t AllocateVirtual(uint32_t size);
  // The address is in the view at 0xA0000000.
  [[nodiscard]] uint32_t AllocatePhysical(uint32_t size, uint32_t alignment = kPageSize);
  // Gives back what AllocatePhysical returned.
  void ReleasePhysical(uint32_t address);
  // Makes a range below the physical views accessible, as the loader does for the executable's image.
  [[nodiscard]] bool AllocateFixed(uint32_t address, uint32_t size);

  // Returns the handle that unregisters it.
  void* RegisterPhysicalMemoryInvalidationCallback(PhysicalMemoryInvalidationCallback callback, void* context);
  // Once it returns, the callback is not running and won't run again.
  void UnregisterPhysicalMemoryInvalidationCallback(void* handle);
  // Watches the pages of the range (clipped to physical memory), each until its next invalidation.
  void EnablePhysicalMemoryAccessCallbacks(uint32_t physicalAddress, uint32_t length);

 private:
  struct State;
  explicit Memory(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
  uint8_t* virtualBase_;
  uint8_t* physicalBase_;
};

}  // namespace rex::memory
