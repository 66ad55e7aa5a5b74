/*
 * Times GPU frames with a ring of duration queries. Begin opens the current slot's query, End
 * closes it and steps to the next slot, and a result is read only when Begin comes round to that
 * slot again. Read adds it to the sums under the mutex, from which SmoothedMs and TakeWindow
 * answer other threads.
 */
#include "lumabridge/src/executor/frame_timer.h"

#include <Diligent/device_context.h>
#include <Diligent/render_device.h>

#include <algorithm>
#include <utility>

namespace lumabridge::renderer {

using namespace Diligent;

void FrameTimer::Initialize(IRenderDevice* device) {
  if (device->GetDeviceInfo().Features.DurationQueries != DEVICE_FEATURE_STATE_ENABLED) return;
  // Stops at the first query that cannot be made, which leaves the timer off.
  on_ = std::ranges::all_of(slots_, [device](Slot& slot) {
    device->CreateQuery({.Name = "Lumabridge frame time", .Type = QUERY_TYPE_DURATION}, &slot.query);
    return slot.query != nullptr;
  });
}

void FrameTimer::Begin(IDeviceContext* context) {
  if (!on_) return;
  Slot& slot = slots_[position_];
  // On the first round no slot has been ended, so nothing is read.
  if (std::exchange(slot.unread, false)) Read(*slot.query);
  context->BeginQuery(slot.query);
  begun_ = true;
}

void FrameTimer::End(IDeviceContext* context) {
  // Without a matching Begin there is no open query to end.
  if (!std::exchange(begun_, false)) return;
  Slot& slot = slots_[position_];
  context->EndQuery(slot.query);
  slot.unread = true;
  position_ = (position_ + 1) % kQueryCount;
}

void FrameTimer::Read(IQuery& query) {
  QueryDataDuration data;
  const bool ready = query.GetData(&data, sizeof(data)) && data.Frequency != 0;

  const std::scoped_lock lock(mutex_);
  if (!ready) {
    ++window_.notRead;
    return;
  }
  // 160,000 ticks at 10,000,000 a second are 16 ms.
  const double ms = static_cast<double>(data.Duration) * 1000 / static_cast<double>(data.Frequency);
  window_.frames.Add(ms);
  smoothed_.Add(ms);
}

double FrameTimer::SmoothedMs() const {
  const std::scoped_lock lock(mutex_);
  return smoothed_.Ms();
}

FrameTimer::Window FrameTimer::TakeWindow() {
  const std::scoped_lock lock(mutex_);
  return std::exchange(window_, {});
}

}  // namespace lumabridge::renderer
