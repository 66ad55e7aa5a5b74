/*
 * Rebuilds GPU state by reading the command buffer words that a call wrote, between the write
 * position at its enter and the one at its leave. OnCall opens a record, and OnCallDone reads the
 * range, applies it to the shadow, captures shader programs and serves the listeners. A segment
 * switch nested in the call splits that range in two, and both parts land in the same packets_. An
 * inline draw is applied when its begin call leaves, but reported later through CommitInlineDraw.
 * Results point into the shared packets_, which the next opened call clears.
 */
#include "lumabridge/src/capture/state_tracker.h"

#include <fmt/ranges.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include <rex/graphics/registers.h>
#include <rex/logging.h>

#include "lumabridge/src/capture/guest_access.h"

namespace lumabridge {
namespace {

// A write position that moved further than this in one call has moved to other memory.
constexpr uint32_t kMaxCallBytes = 0x3FFFFF;
// Bounds both how far ahead a reservation may lie and how much the game may write after it.
constexpr uint32_t kMaxInlineDrawBytes = 0xFFFF;

// The order is tested first because the subtraction is unsigned: from 0x2000 to 0x1000 would wrap
// to 0xFFFFF000. Equal positions pass, so an empty range is valid.
constexpr bool Within(uint32_t from, uint32_t to, uint32_t maxDistance) {
  return from <= to && to - from <= maxDistance;
}

constexpr bool SwitchesSegment(D3DCall call) { return call == D3DCall::KickSegment || call == D3DCall::NewSegment; }

}  // namespace

StateTracker::StateTracker(const Profile& profile)
    : profile_(profile), shadow_(profile), registers_(rex::graphics::reg::kRegisterCount) {}

void StateTracker::SetListeners(bool observerOn, bool rendererOn) {
  observerOn_ = observerOn;
  rendererOn_ = rendererOn;
}

void StateTracker::OnCall(D3DCall call, uint32_t device, const uint8_t* base, bool nested) {
  // Pushed before any early return, because OnCallDone pops one record for every call. Those that
  // return early keep `open` false.
  CallRecord& record = calls_.emplace_back();
  if (nested) {
    if (SwitchesSegment(call)) ReadBeforeSegmentSwitch(base);
    return;
  }

  const D3DCallInfo& info = InfoOf(call);
  if (info.deviceCall) {
    lastDevice_ = device;
    // A switch called by the game itself still updates lastDevice_, but its record stays closed
    // and it yields no result.
    if (SwitchesSegment(call)) return;
  } else if (!info.Is(D3DCallInfo::kQuery) || lastDevice_ == 0) {
    // A query is not a device call, so it is measured on the device seen last. Before the first
    // device call there is none, and the query is skipped.
    return;
  }

  record.open = true;
  record.draw = info.Is(D3DCallInfo::kDraw);
  record.device = lastDevice_;
  record.start = record.readTo = WritePosition(lastDevice_, base);
  // The begin of an inline draw needs the masks too, since OnCallDone may turn its record into a
  // draw.
  if (info.Is(D3DCallInfo::kDraw | D3DCallInfo::kInlineBegin)) record.dirty = ReadDirtyMasks(lastDevice_, base);
  packets_.Clear();
}

// The outermost call goes on in another segment of the command buffer: what it has written so far is read now.
void StateTracker::ReadBeforeSegmentSwitch(const uint8_t* base) {
  CallRecord& outermost = calls_.front();
  if (!outermost.open) return;
  // A switch inside another switch finds the packets already read and only marks itself. Switches
  // that have returned are popped and do not count, so a second one in the same call reads again
  // from the new readTo.
  const bool alreadyRead = std::ranges::any_of(calls_, &CallRecord::segmentRead);
  calls_.back().segmentRead = true;
  if (alreadyRead) return;

  const uint32_t end = WritePosition(outermost.device, base);
  if (ReadRange(base, outermost.readTo, end, {.draw = outermost.draw, .capture = true})) outermost.readTo = end;
}

const StateTracker::CallResult* StateTracker::OnCallDone(D3DCall call, const uint8_t* base, bool nested) {
  CallRecord record = calls_.back();
  calls_.pop_back();
  // The rest of the outermost call's packets start where the write position stands after the
  // switch. Its record is still at the front, because only nested calls get segmentRead and the
  // front one was open then.
  if (record.segmentRead) calls_.front().readTo = WritePosition(calls_.front().device, base);
  if (nested || !record.open) return nullptr;

  uint32_t end = WritePosition(record.device, base);
  const uint32_t inlineEnd =
      InfoOf(call).Is(D3DCallInfo::kInlineBegin) ? ReservedInlineEnd(record.device, end, base) : 0;
  if (inlineEnd != 0) {
    // The draw's packets are all there, past the write position; only its vertices are still to come.
    inlineDraw_ = {record.device, inlineEnd};
    record.draw = true;
    // The reservation names its last word, while a range ends one word past it: a last word at
    // 0x1100 gives an end of 0x1104.
    end = inlineEnd + kWordSize;
  }
  // Comparing with the start alone is not enough: after a nested switch, readTo may have left it.
  // Even an empty call goes on when the observer wants its result or the shadow still has to be
  // initialised.
  const bool wroteNothing = end == record.start && end == record.readTo;
  if (!record.draw && !observerOn_ && wroteNothing && shadow_.Initialised()) return nullptr;

  ReadRange(base, record.readTo, end, {.draw = record.draw});
  Apply(record, call, base);
  result_ = {call, record.draw, record.device, PhysicalAddress(record.start), PhysicalAddress(end), &packets_};
  // result_ is filled for an inline draw as well, and CommitInlineDraw hands it out later with
  // only the call replaced.
  return inlineEnd != 0 ? nullptr : &result_;
}

const StateTracker::CallResult* StateTracker::CommitInlineDraw(const uint8_t* base) {
  static std::atomic<bool> loggedFollowed{false};
  static std::atomic<bool> loggedDropped{false};

  // Cleared before the checks, so that a waiting draw is either returned or dropped once.
  const InlineDraw draw = std::exchange(inlineDraw_, {});
  const uint32_t lastWritten = WritePosition(draw.device, base) - kWordSize;
  // The draw counts as committed once the last written word has reached its reserved end. With an
  // end of 0x1100, a write position of 0x1110 gives 0x110C: committed, with 12 bytes of other
  // packets after it. A position still short of the end drops the draw.
  if (!Within(draw.end, lastWritten, kMaxInlineDrawBytes)) {
    if (!loggedDropped.exchange(true)) {
      rex::LogWarning("[lumabridge] an inline draw was not committed before the next device call: dropped (D77)");
    }
    return nullptr;
  }
  if (lastWritten != draw.end && !loggedFollowed.exchange(true)) {
    rex::LogInfo(
        "[lumabridge] an inline draw was followed by {} bytes of the game's own packets before the next device call: "
        "drawn (D88)",
        lastWritten - draw.end);
  }
  result_.call = D3DCall::EndVertices;
  return &result_;
}

// Pushes no record, which keeps a setter that writes nothing cheap. The device is noted for later
// queries.
uint32_t StateTracker::NoteSetter(uint32_t device, const uint8_t* base) {
  lastDevice_ = device;
  return WritePosition(device, base);
}

// The record is backdated to the noted start, so packets that the setter wrote before this point
// are still read. The dirty masks stay empty because a setter is no draw.
void StateTracker::OpenSetter(uint32_t device, uint32_t start) {
  calls_.push_back({.open = true, .device = device, .start = start, .readTo = start, .dirty = {}});
  packets_.Clear();
}

const StateTracker::CallResult* StateTracker::CloseSetter(D3DCall call, uint32_t device, uint32_t start,
                                                          const uint8_t* base) {
  // An unmoved write position means no packets. Otherwise a full record is opened and closed at
  // once, with no guest code between.
  if (WritePosition(device, base) == start && shadow_.Initialised()) return nullptr;
  OpenSetter(device, start);
  return OnCallDone(call, base, /*nested=*/false);
}

void StateTracker::TakeDelta(std::vector<uint32_t>& words) {
  shadow_.Delta().HandOver(words);
  // The delta starts again from nothing, so the observer's place in it must too.
  deltaApplied_ = 0;
}

// The device keeps the address of the last word it wrote.
uint32_t StateTracker::WritePosition(uint32_t device, const uint8_t* base) const {
  return rex::LoadGuest(base, device + profile_.device.command_buffer_write) + kWordSize;
}

DirtyMasks StateTracker::ReadDirtyMasks(uint32_t device, const uint8_t* base) const {
  const Profile::DeviceLayout& layout = profile_.device;
  return {rex::LoadGuest<uint64_t>(base, device + layout.vs_constants_dirty),
          rex::LoadGuest<uint64_t>(base, device + layout.ps_constants_dirty),
          rex::LoadGuest<uint64_t>(base, device + layout.fetch_constants_dirty)};
}

// The last word that an inline draw reserved ahead of `position`; 0 when it reserved nothing that can be followed.
uint32_t StateTracker::ReservedInlineEnd(uint32_t device, uint32_t position, const uint8_t* base) const {
  const int32_t offset = profile_.inline_draw_end;
  // Without this profile field the begin call is handled like any other call, and no inline draw
  // waits.
  if (offset == Profile::kAbsent) return 0;
  const uint32_t end = rex::LoadGuest(base, device + offset);
  return Within(position, end, kMaxInlineDrawBytes) ? end : 0;
}

bool StateTracker::ReadRange(const uint8_t* base, uint32_t start, uint32_t end, PacketOptions options) {
  if (!Within(start, end, kMaxCallBytes)) {
    packets_.valid = false;
    return false;
  }
  ReadPackets(base, start, end, packets_, options);
  return true;
}

void StateTracker::Apply(const CallRecord& record, D3DCall call, const uint8_t* base) {
  const uint8_t* device = rex::GuestPointer(base, record.device);
  // Must come first: the packets and dirty masks only describe changes to a state that the shadow
  // already holds.
  if (!shadow_.Initialised()) shadow_.Initialise(device);
  if (record.draw) {
    shadow_.ApplyDraw(packets_, device, record.dirty);
  } else {
    shadow_.ApplyCall(packets_);
  }
  CapturePrograms(call, base);
  ServeListeners();
}

void StateTracker::CapturePrograms(D3DCall call, const uint8_t* base) {
  for (const ShaderLoad& load : packets_.shaderLoads) {
    // There are only two program slots; a load of another type is ignored.
    if (load.type >= programs_.size()) continue;
    const void* microcode = load.dataIndex == ShaderLoad::kNotCopied
                                ? static_cast<const void*>(PacketDataPointer(base, load.address))
                                : packets_.shaderData.data() + load.dataIndex;
    programs_[load.type] = programStore_.Capture(load, microcode, call);
  }
}

void StateTracker::ServeListeners() {
  RegisterDelta& delta = shadow_.Delta();
  if (observerOn_) {
    // Only the words added since the last time are applied: with 40 seen and 52 present, the last
    // 12.
    ApplyRegisterDeltas(delta.Words().subspan(deltaApplied_), registers_.data());
    deltaApplied_ = delta.Words().size();
    // Were the next call to extend the last run, its words would be taken for a run's header here.
    delta.CloseRun();
  }
  if (!rendererOn_) {
    // Nobody takes the delta while the renderer is off, so it would grow without end.
    delta.Clear();
    deltaApplied_ = 0;
  }
}

// Gathers all the missing names into one warning. The lowest bit allowed for fetch constant 0 is
// 31, which puts constant 31 on bit 0; from 30 it would fall below the mask.
bool DeviceLayoutComplete(const Profile::DeviceLayout& layout, std::string_view unit) {
  const auto given = [](int32_t offset) { return offset != Profile::kAbsent; };
  // Every fetch constant needs a bit of the 64-bit mask, from this one down.
  const bool slot0BitFits = layout.fetch_dirty_slot0_bit >= 31 && layout.fetch_dirty_slot0_bit <= 63;
  const std::pair<std::string_view, bool> fields[] = {
      {"command_buffer_write", given(layout.command_buffer_write)},
      {"vs_constants_dirty", given(layout.vs_constants_dirty)},
      {"ps_constants_dirty", given(layout.ps_constants_dirty)},
      {"fetch_constants_dirty", given(layout.fetch_constants_dirty)},
      {"fetch_dirty_slot0_bit", slot0BitFits},
      {"fetch_constants", given(layout.fetch_constants)},
      {"vs_float_constants", given(layout.vs_float_constants)},
      {"ps_float_constants", given(layout.ps_float_constants)},
      {"bool_loop_constants", given(layout.bool_loop_constants)},
  };

  std::vector<std::string_view> missing;
  for (const auto& [name, present] : fields) {
    if (!present) missing.push_back(name);
  }
  if (missing.empty()) return true;
  rex::LogWarning("[lumabridge] {}: the profile's device layout lacks {}; off", unit, fmt::join(missing, ", "));
  return false;
}

}  // namespace lumabridge
