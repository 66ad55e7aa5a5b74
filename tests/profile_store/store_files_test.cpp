#include "profile_store/store_files.h"

#include "platform/file_fault.h"
#include "platform/file_system.h"
#include "tests/profile_store/store_fixture.h"

namespace profile_store {
namespace {

using ::testing::HasSubstr;

// A copy flushed file by file may be made to count by a rename only once each of its folders' names is on the disk: a
// flush that fails fails the copy, while a file system that has no flush of a folder keeps names as well as it keeps
// anything.
TEST_F(Store, ACopyFlushedFileByFileFailsWhenAFolderOfItCannotBeFlushed) {
  test::WriteTree(root / "source", {{"a", "a"}, {"sub/b", "b"}, {"sub/deeper/c", "c"}});
  for (const platform::FlushFailure failure : {platform::FlushFailure::Error, platform::FlushFailure::Unsupported}) {
    const bool fails = failure == platform::FlushFailure::Error;
    for (int flush = 1;; ++flush) {
      SCOPED_TRACE(::testing::Message() << "flush " << flush << (fails ? " fails" : " is not supported"));
      ASSERT_TRUE(platform::RemoveTree(root / "copy"));
      int32_t files = 0;
      std::string error;
      const platform::FolderFlushFault fault(flush, failure);
      const bool copied = CopyTree(root / "source", root / "copy", files, error, Flush::Each);
      if (!fault.Happened()) {
        EXPECT_EQ(flush, 4) << "one flush a folder of the copy";
        EXPECT_TRUE(copied) << error;
        break;
      }
      EXPECT_NE(copied, fails) << error;
      if (fails) {
        EXPECT_THAT(error, HasSubstr("flush "));
      }
    }
  }
}

}  // namespace
}  // namespace profile_store
