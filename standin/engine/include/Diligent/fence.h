#pragma once

#include <Diligent/object.h>

namespace Diligent {

struct FenceDesc {
  const char* Name = nullptr;
};

// A growing number that the GPU raises (IDeviceContext::EnqueueSignal) and any thread reads or waits for.
class IFence : public IDeviceObject {
 public:
  virtual uint64_t GetCompletedValue() = 0;
  // Waits only for signals that were flushed, so it cannot hang on a value that nobody sent.
  virtual void Wait(uint64_t value) = 0;
};

}  // namespace Diligent
