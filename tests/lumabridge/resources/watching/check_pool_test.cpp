/*
 * Checks how many threads a CheckPool takes, and that Run covers a range exactly once before it
 * returns, with and without threads of its own.
 */
#include "lumabridge/src/resources/check_pool.h"

#include <gmock/gmock.h>

namespace lumabridge {
namespace {

TEST(CheckPool, TakesItsThreadsFromTheSettingOrTheProcessor) {
  // With -1 the processor decides: the rows fit a quarter of its threads less one, between 0 and
  // 3. A setting of 12 is held to 8.
  const struct {
    int32_t setting;
    uint32_t hardware, expected;
  } kCases[] = {{-1, 0, 0}, {-1, 7, 0}, {-1, 8, 1}, {-1, 12, 2}, {-1, 16, 3}, {-1, 32, 3}, {0, 32, 0}, {12, 2, 8}};
  for (const auto& row : kCases) EXPECT_EQ(CheckPool::ThreadCount(row.setting, row.hardware), row.expected);
}

TEST(CheckPool, EveryIndexIsDoneOnceBeforeRunReturns) {
  for (const uint32_t threads : {0u, 3u}) {
    CheckPool pool(threads);
    // Steps of 3 give an empty range and many that do not divide by 8.
    for (size_t count = 0; count < 1000; count += 3) {
      std::vector<int> done(count);
      pool.Run(count, 8, [&](size_t begin, size_t end) {
        while (begin < end) ++done.at(begin++);
      });
      ASSERT_THAT(done, testing::Each(1));
    }
  }
}

}  // namespace
}  // namespace lumabridge
