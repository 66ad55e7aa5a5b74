#pragma once

#include <Diligent/forward.h>
#include <Diligent/query.h>

#include <array>
#include <cstddef>
#include <mutex>

#include "lumabridge/src/executor/statistics.h"

namespace lumabridge::renderer {

// Measures the GPU's time from one present to the next. It never waits: a frame is read when its query is due for
// reuse. Begin and End are for the thread that has the context; any thread may ask for the results.
class FrameTimer {
 public:
  static constexpr size_t kQueryCount = 32;

  struct Window {
    TimedCount frames;
    uint32_t notRead = 0;  // Unfinished kQueryCount frames later.
  };

  // The timer stays off on a device without duration queries.
  void Initialize(Diligent::IRenderDevice* device);
  void Begin(Diligent::IDeviceContext* context);
  void End(Diligent::IDeviceContext* context);

  // 0 until a frame has been read.
  [[nodiscard]] double SmoothedMs() const;
  [[nodiscard]] Window TakeWindow();

 private:
  struct Slot {
    Diligent::RefCntAutoPtr<Diligent::IQuery> query;
    bool unread = false;
  };

  void Read(Diligent::IQuery& query);

  std::array<Slot, kQueryCount> slots_;
  size_t position_ = 0;
  bool on_ = false;
  bool begun_ = false;

  mutable std::mutex mutex_;  // Guards the results.
  Window window_;
  SmoothedTime smoothed_;
};

}  // namespace lumabridge::renderer
