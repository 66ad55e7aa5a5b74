/*
 * Turns calls that come at the frame rate into steps at a fixed rate. SubstepFrameUpdate measures
 * the time since the object's last call, and TakeSteps splits it into whole steps and a remainder.
 * The positions before the last step stay in a snapshot, and BlendUpdatedFloats uses the remainder
 * to place the drawn object between those and the present ones. State is kept by thread and guest
 * address, so an object's motion carries on only while the same thread updates it.
 */
#include "src/patches/substep.h"

#include <rex/ppc/function_map.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/patches/run_state.h"

namespace sl2 {
namespace {

// Carries an object's positions over to what is drawn; r3 is its owner, which starts 8 bytes before it.
constexpr uint32_t kApplyPositions = 0x823DF850;
constexpr uint32_t kOffsetInOwner = 8;
constexpr uint32_t kGameClockPointer = 0x82B092D8;

constexpr double kLongestGapSeconds = 0.05;
constexpr double kMostStepsInAFrame = 2;
constexpr size_t kObjectsKeptUntrimmed = 256;
constexpr std::chrono::seconds kForgottenAfter(10);
// A table longer than this is not one.
constexpr uint32_t kMostTableRows = 1024;

struct GuestClock {
  uint8_t unused0[16];
  be<float> now;
  be<float> previous;
};

struct ItemPosition {
  GuestMovedItem* item;
  std::array<be<float>, 3> position;
};
using Positions = std::vector<ItemPosition>;

struct SteppedObject {
  PatchTime lastUpdate = PatchTime::zero();
  double accumulator = 0;  // the part of the next step that has gone by
  Positions snapshot;      // before the last step
};

struct Substeps {
  std::unordered_map<uint32_t, SteppedObject> objects;
  Positions scratch;
};

template <typename Row>
std::span<Row> Table(uint8_t* base, const GuestRange<Row>& range) {
  return range.end - range.begin > kMostTableRows * sizeof(Row) ? std::span<Row>() : range.In(base);
}

void CollectUpdatedFloats(uint8_t* base, uint32_t object, Positions& positions) {
  positions.clear();
  for (const GuestMovedGroup& group : Table(base, At<GuestSteppedObject>(base, object).groups)) {
    if (group.active == 0) continue;
    for (GuestMovedItem& item : Table(base, group.items)) positions.push_back({&item, item.position});
  }
}

void ApplyPositions(PPCContext& ctx, uint8_t* base, uint32_t object) {
  ctx.r3.u64 = object - kOffsetInOwner;
  rex::runtime::CallGuest(kApplyPositions, ctx, base);
}

// What is drawn lies between the snapshot and the present positions, which the game gets back afterwards.
void BlendUpdatedFloats(PPCContext& ctx, uint8_t* base, uint32_t object, Positions& snapshot, double fraction) {
  Positions& current = ThreadState<Substeps>().scratch;
  CollectUpdatedFloats(base, object, current);
  // The snapshot points into the item tables. If the groups or tables have changed since, the two
  // lists no longer pair up, so the present positions are drawn unblended until a step takes a new
  // snapshot.
  if (!std::ranges::equal(current, snapshot, {}, &ItemPosition::item, &ItemPosition::item)) {
    snapshot.clear();
    return ApplyPositions(ctx, base, object);
  }

  const auto share = static_cast<float>(std::clamp(fraction, 0.0, 1.0));
  // With a share of 0.25, a coordinate that went from 10 to 14 is drawn at 11, then set back to 14
  // for the next step to start from.
  for (const auto& [item, before] : snapshot) {
    for (size_t axis = 0; axis < before.size(); ++axis) {
      item->position[axis] = before[axis] + (item->position[axis] - before[axis]) * share;
    }
  }
  ApplyPositions(ctx, base, object);
  for (const auto& [item, position] : current) item->position = position;
}

SteppedObject& FindOrAdd(uint32_t object, PatchTime now) {
  auto& objects = ThreadState<Substeps>().objects;
  // Trimming loses no motion: after 10 seconds the object would start afresh anyway. It comes
  // before the lookup, so it can't erase the entry being returned.
  if (objects.size() > kObjectsKeptUntrimmed) {
    std::erase_if(objects, [&](const auto& entry) { return now - entry.second.lastUpdate > kForgottenAfter; });
  }
  return objects[object];
}

bool GameClockStandsStill(uint8_t* base) {
  const GuestClock* clock = At<GuestPtr<GuestClock>>(base, kGameClockPointer).In(base);
  return clock && clock->now.get() == clock->previous.get();
}

// At 144 calls and 60 steps a second, each call adds about 0.417. With 0.7 left over, 1.117 is
// due: one step runs and 0.117 stays. With 3.5 due, two steps run and the remainder is cut to 1,
// so a slow frame can't pile up a backlog.
int TakeSteps(double& accumulator, double elapsedSteps) {
  const double due = elapsedSteps + accumulator;
  const double steps = std::min(std::floor(due), kMostStepsInAFrame);
  accumulator = std::min(due - steps, 1.0);
  return static_cast<int>(steps);
}

}  // namespace

void SubstepFrameUpdate(PPCContext& ctx, uint8_t* base, GuestFunction& step, uint32_t object, double stepRate) {
  const auto runStep = [&] {
    ctx.r3.u64 = object;
    step(ctx, base);
  };
  const PatchTime now = Now();
  SteppedObject& state = FindOrAdd(object, now);
  const PatchTime lastUpdate = std::exchange(state.lastUpdate, now);
  const double elapsed = std::chrono::duration<double>(now - lastUpdate).count();

  const bool startsAfresh = lastUpdate == PatchTime::zero() || elapsed > kLongestGapSeconds ||
                            At<GuestSteppedObject>(base, object).pendingResets > 0;
  if (startsAfresh) {
    state.accumulator = 0;
    state.snapshot.clear();
    return runStep();
  }

  // The accumulator and the snapshot are left as they are here, so the blend keeps its share while
  // the clock stands still.
  if (GameClockStandsStill(base)) {
    runStep();
  } else if (const int steps = TakeSteps(state.accumulator, elapsed * stepRate); steps > 0) {
    for (int done = 1; done < steps; ++done) runStep();
    // Taken after any earlier step, so the blend spans exactly one step even when two run.
    CollectUpdatedFloats(base, object, state.snapshot);
    runStep();
  } else if (state.snapshot.empty()) {
    ApplyPositions(ctx, base, object);
  }
  if (!state.snapshot.empty()) BlendUpdatedFloats(ctx, base, object, state.snapshot, state.accumulator);
}

}  // namespace sl2
