/*
 * Measures GPU time per pass by writing a timestamp wherever the pass changes. Each timestamp
 * closes the pass that was current, so a pass's time is the distance from the timestamp before it.
 * EndFrame closes a frame's record and moves to the next of four; BeginFrame reads the old
 * contents of that record before reusing it. The sums gather in times_ until TakeTimes hands them
 * over. The queue is synchronised at each change, so recorded work lands on the right side of its
 * timestamp.
 */
#include "lumabridge/src/executor/pass_timer.h"

#include <Diligent/device_context.h>
#include <Diligent/render_device.h>
#include <rex/logging.h>

#include <utility>

#include "lumabridge/src/flags.h"
#include "lumabridge/src/record_queue.h"

namespace lumabridge::renderer {
namespace {

using namespace Diligent;

// The last timestamp of a frame is kept for its present.
constexpr size_t kTimestampsForMarks = PassTimer::kTimestampsPerFrame - 1;

std::string Describe(const PassKey& key) {
  // Indexed by the value of PassKind, so the names must keep the order of the enum.
  constexpr const char* kKindNames[] = {"frame start",      "draws",        "clears",
                                        "resolve",          "antialiasing", "upscaler",
                                        "uploads",          "present",      "upscaler's motion draws",
                                        "ambient occlusion"};
  constexpr std::pair<PassKey::Flag, const char*> kFlagNames[] = {
      {PassKey::kDepth, " depth"},         {PassKey::kReduced, " reduced"},  {PassKey::kShadow, " shadow"},
      {PassKey::kNative, " native"},       {PassKey::kRectangles, " rects"}, {PassKey::kInView, " in-view"},
      {PassKey::kAfterView, " after-view"}};

  std::string text = kKindNames[static_cast<size_t>(key.kind)];
  if (key.width != 0 && key.height != 0) text += fmt::format(" {}x{}", key.width, key.height);
  for (const auto& [flag, name] : kFlagNames) {
    if (key.flags & flag) text += name;
  }
  if (key.format != TEX_FORMAT_UNKNOWN) text += fmt::format(" {}", GetTextureFormatAttribs(key.format).Name);
  if (key.pixelProgram != 0) text += fmt::format(" ps {:016x}", key.pixelProgram);
  return text;
}

double MsBetween(uint64_t earlierCounter, const QueryDataTimestamp& later) {
  // The unsigned difference is read as signed, so a counter that went back from 1000 to 900 gives
  // -100 ticks and not a huge number.
  const auto ticks = static_cast<int64_t>(later.Counter - earlierCounter);
  return static_cast<double>(ticks) * 1000 / static_cast<double>(later.Frequency);
}

}  // namespace

void PassTimer::Initialize(IRenderDevice* device, RecordQueue& queue) {
  if (!REX_FLAG(lumabridge_gpu_passes)) return;
  if (device->GetDeviceInfo().Features.TimestampQueries != DEVICE_FEATURE_STATE_ENABLED) {
    rex::LogWarning("[lumabridge] lumabridge_gpu_passes: the device has no timestamp queries");
    return;
  }
  for (FrameRecord& record : records_) {
    record.queries.resize(kTimestampsPerFrame);
    for (RefCntAutoPtr<IQuery>& query : record.queries) {
      device->CreateQuery({.Name = "Lumabridge pass time", .Type = QUERY_TYPE_TIMESTAMP}, &query);
      // Leaves the timer off, as on_ is set only once every query exists.
      if (!query) return;
    }
  }

  queue_ = &queue;
  on_ = true;
  // on_ has to be set already, or PassFor would return 0 without making the entry.
  current_ = PassFor({.kind = PassKind::FrameStart});
  rex::LogInfo(
      "[lumabridge] GPU time per pass on (lumabridge_gpu_passes): up to {} timestamps a frame, read {} frames later; "
      "the DiligentCore calls recorded on the renderer's thread (no record thread, D154)",
      kTimestampsPerFrame, kFramesInFlight);
}

PassId PassTimer::PassFor(const PassKey& key) {
  if (!on_) return 0;
  // The new id is the map's size before insertion, which is also the index of the entry added to
  // times_.passes. The two must grow together.
  const auto [entry, isNew] = ids_.try_emplace(key, static_cast<PassId>(ids_.size()));
  if (isNew) times_.passes.push_back({.description = Describe(key)});
  return entry->second;
}

void PassTimer::MarkPass(PassId pass) {
  if (!on_ || pass == current_) return;
  // Work recorded so far has to reach the context first, or its time would fall into the next
  // pass.
  queue_->Sync();
  // Must come before current_ changes, because the timestamp is filed under the pass that ends
  // here.
  WriteTimestamp(kTimestampsForMarks);
  current_ = pass;
}

void PassTimer::CountDraw() {
  if (on_) ++times_.passes[current_].draws;
}

void PassTimer::WriteTimestamp(size_t limit) {
  FrameRecord& record = records_[currentRecord_];
  // Marks stop at 383 of the 384 timestamps, so EndFrame still finds room. That last timestamp
  // then gives all the time since the last mark written to the pass current at the end.
  if (record.passes.size() >= limit) {
    record.overflow = true;
    return;
  }
  queue_->Context()->EndQuery(record.queries[record.passes.size()]);
  record.passes.push_back(current_);
}

void PassTimer::EndFrame(double rendererMs, double presentIntervalMs) {
  if (!on_) return;
  WriteTimestamp(kTimestampsPerFrame);
  records_[currentRecord_].rendererMs = rendererMs;
  records_[currentRecord_].presentIntervalMs = presentIntervalMs;
  currentRecord_ = (currentRecord_ + 1) % kFramesInFlight;
}

void PassTimer::BeginFrame() {
  if (!on_) return;
  FrameRecord& record = records_[currentRecord_];
  // This record was last filled four frames ago. A time needs two timestamps, so a record not used
  // yet is skipped.
  if (record.passes.size() >= 2) {
    if (ReadTimestamps(record)) {
      AddFrame(record);
    } else {
      ++times_.framesLate;
      // Otherwise the next period would stretch across the frame that could not be read.
      lastEnd_.reset();
    }
  }

  record.passes.clear();
  record.overflow = record.heavy = false;
  current_ = PassFor({.kind = PassKind::FrameStart});
  // The frame's first timestamp only gives the starting point; AddFrame begins with the second.
  WriteTimestamp(kTimestampsForMarks);
}

bool PassTimer::ReadTimestamps(const FrameRecord& record) {
  timestamps_.assign(record.passes.size(), {});
  for (size_t index = 0; index < timestamps_.size(); ++index) {
    QueryDataTimestamp& timestamp = timestamps_[index];
    // One unfinished query rejects the whole frame, since each time depends on two neighbouring
    // timestamps.
    if (!record.queries[index]->GetData(&timestamp, sizeof(timestamp)) || timestamp.Frequency == 0) return false;
  }
  return true;
}

void PassTimer::AddFrame(const FrameRecord& record) {
  for (size_t index = 1; index < timestamps_.size(); ++index) {
    PassTimes::Pass& pass = times_.passes[record.passes[index]];
    // With timestamps at 0, 2 and 5 ms, filed under frame start, frame start and draws, frame
    // start gets 2 ms and draws gets 3 ms.
    pass.ms += MsBetween(timestamps_[index - 1].Counter, timestamps_[index]);
    ++pass.runs;
  }
  ++times_.framesRead;
  times_.framesOverflowed += record.overflow;

  const QueryDataTimestamp& end = timestamps_.back();
  PassTimes::FrameKind& kind = record.heavy ? times_.heavy : times_.light;
  kind.gpu.Add(MsBetween(timestamps_.front().Counter, end));
  kind.rendererMs += record.rendererMs;
  if (record.presentIntervalMs > 0) kind.presentIntervals.Add(record.presentIntervalMs);

  if (lastEnd_ && end.Counter > lastEnd_->counter) {
    // The period is credited to the kind of the frame before, at whose end it began. It is skipped
    // when the counter has not advanced.
    PassTimes::FrameKind& previous = lastEnd_->heavy ? times_.heavy : times_.light;
    const double period = MsBetween(lastEnd_->counter, end);
    previous.periods.Add(period);
    // With the sum and the count, the sum of squares is enough to work out the spread of the
    // periods.
    previous.periodSquares += period * period;
  }
  lastEnd_ = {end.Counter, record.heavy};
}

PassTimes PassTimer::TakeTimes() {
  PassTimes taken = std::exchange(times_, {});
  // Ids stay valid across reports, so the emptied list needs an entry for each known pass, in the
  // same order.
  for (const PassTimes::Pass& pass : taken.passes) times_.passes.push_back({.description = pass.description});
  return taken;
}

}  // namespace lumabridge::renderer
