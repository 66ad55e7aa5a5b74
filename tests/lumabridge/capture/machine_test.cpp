/*
 * Checks the text that describes a machine, first for made-up figures and then for the real one,
 * and that the cycle counters advance.
 */
#include "lumabridge/src/machine.h"

#include <gmock/gmock.h>

#include "platform/system.h"
#include "tests/support/wait.h"

namespace lumabridge {
namespace {

TEST(Machine, IsDescribedByItsKindsOfCores) {
  // Each pair is an efficiency class and its logical processors. Mask 0x3d has five bits set, and
  // 17,000,000,000 / 2^30 gives 15.8 GB.
  EXPECT_EQ(
      DescribeMachine({"  Some Processor ", {{1, 2}, {0, 1}, {1, 2}, {0, 1}, {0, 1}}, 0x3D, 2, 17'000'000'000}),
      "Some Processor, 5 cores (3 of efficiency class 0 with 3 logical processors, 2 of efficiency class 1 with 4 "
      "logical processors) and 7 logical processors; the process on 5 of them (mask 0x3d, 2 parked now); 15.8 GB "
      "of memory");
  EXPECT_EQ(DescribeMachine({"    ", {{0, 2}}, 0, -1, 0}),
            "an unknown processor, 1 cores and 2 logical processors; the process on 0 of them (mask 0x0, unknown how "
            "many parked now); 0.0 GB of memory");
}

TEST(Machine, ThisOneHasProcessorsMemoryAndAClock) {
  using testing::HasSubstr;
  using testing::Not;
  EXPECT_THAT(DescribeMachine(), testing::AllOf(Not(HasSubstr("an unknown")), Not(HasSubstr(" 0 cores")),
                                                Not(HasSubstr("on 0 of them")), Not(HasSubstr(" 0.0 GB"))));
  if (platform::kWindows && ThreadCycleTime() == 0) GTEST_SKIP() << "Wine counts no cycles";
  const uint64_t before = ThreadCycleTime();
  // Polling burns cycles itself, and the process count includes this thread's, so both must pass
  // `before`.
  EXPECT_TRUE(test::WaitUntil([&] { return ThreadCycleTime() > before && ProcessCycleTime() > before; }));
}

}  // namespace
}  // namespace lumabridge
