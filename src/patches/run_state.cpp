#include "src/patches/run_state.h"

#include <vector>

namespace sl2 {
namespace {

struct Kept {
  std::mutex mutex;
  std::vector<std::shared_ptr<void>> states;
};

// Never destroyed: the guest's threads may still be running when the process ends.
Kept& GetKept() {
  static Kept& kept = *new Kept;
  return kept;
}

PatchClock gClock = SteadyTime;

}  // namespace

PatchTime SteadyTime() { return std::chrono::steady_clock::now().time_since_epoch(); }

PatchTime Now() { return gClock(); }

void BeginRun(PatchClock clock) {
  const std::scoped_lock lock(GetKept().mutex);
  GetKept().states.clear();
  gClock = clock;
  ++detail::gRun;
}

void detail::KeepForThisRun(std::shared_ptr<void> state) {
  const std::scoped_lock lock(GetKept().mutex);
  GetKept().states.push_back(std::move(state));
}

}  // namespace sl2
