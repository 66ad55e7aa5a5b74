/*
 * Keeps the live fault handlers in a fixed table of atomic slots, which Dispatch walks until a
 * callback claims the address.
 */
#include "platform/virtual_memory.h"

#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>

namespace platform {
namespace {

// Read inside a signal handler, so without a lock.
std::array<std::atomic<FaultHandler*>, 8> gHandlers;

bool Exchange(FaultHandler* from, FaultHandler* to) {
  for (auto& slot : gHandlers) {
    // Set anew for each slot, because a failed exchange overwrites it with the slot's value.
    FaultHandler* expected = from;
    if (slot.compare_exchange_strong(expected, to)) return true;
  }
  return false;
}

}  // namespace

FaultHandler::FaultHandler(Callback callback, void* context) : callback_(callback), context_(context) {
  static std::once_flag installed;
  std::call_once(installed, InstallSystemHandler);
  // Claims a free slot; the destructor empties it for the next handler.
  if (!Exchange(nullptr, this)) throw std::length_error("too many fault handlers");
}

FaultHandler::~FaultHandler() { Exchange(this, nullptr); }

bool FaultHandler::Dispatch(const void* address) {
  for (const auto& slot : gHandlers) {
    const FaultHandler* handler = slot;
    if (handler && handler->callback_(handler->context_, address)) return true;
  }
  return false;
}

}  // namespace platform
