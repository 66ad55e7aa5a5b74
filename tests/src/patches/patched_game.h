#pragma once

#include <gmock/gmock.h>

#include <optional>
#include <utility>
#include <vector>

#include "src/patches/run_state.h"
#include "standin/guest/game/song.h"
#include "standin/guest/game/sound.h"
#include "standin/guest/game/stage.h"
#include "standin/guest/game/world.h"
#include "tests/support/guest_machine.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_flag.h"

namespace test {

struct Flags : std::vector<std::pair<std::string, std::string>> {
  // Without the vector's other constructors, which would take two texts for a pair of iterators.
  Flags(std::initializer_list<value_type> settings = {}) : vector(settings) {}
};

// A fresh run of the demo game under the patches, with those flags and a clock that moves only when told to.
class PatchedGame {
 public:
  static constexpr uint32_t kImageBase = 0x82000000, kImageSize = 0xBD0000;

  explicit PatchedGame(const Flags& flags = {}) : flags_(flags.size()) {
    for (auto slot = flags_.begin(); const auto& [name, text] : flags) (slot++)->emplace(name, text);
    now = std::chrono::hours(1);
    sl2::BeginRun([] { return now; });
  }
  ~PatchedGame() { sl2::BeginRun(); }

  static inline sl2::PatchTime now;

  LogCapture log;
  GuestMachine machine;
  const guest::game::Cpu cpu = Boot();
  guest::game::World world{cpu};

 private:
  guest::game::Cpu Boot() {
    EXPECT_TRUE(machine.memory.AllocateFixed(kImageBase, kImageSize));
    machine.ctx.r13.u64 = machine.memory.AllocateVirtual(rex::memory::kPageSize);
    return {machine.ctx, machine.base};
  }

  std::vector<std::optional<ScopedFlag>> flags_;
};

}  // namespace test
