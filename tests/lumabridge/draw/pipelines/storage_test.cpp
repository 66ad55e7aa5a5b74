/*
 * Checks the file that keeps shaders, translations and pipelines between runs, by comparing it
 * with bytes written out by hand. Run plays one session: it opens the file, adds the same records
 * twice and returns what the file held before. Whatever state a test leaves the file in, a
 * successful run should end with exactly kFile, because missing records are appended in the order
 * used here. The later tests cut, alter and corrupt the file or make file operations fail.
 */
#include "lumabridge/src/draw/pipelines/storage.h"

#include <gmock/gmock.h>

#include "platform/path.h"
#include "tests/support/corruption.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace lumabridge {
namespace {

using namespace std::string_literals;

// The s suffix keeps the zero bytes, at the first of which a plain literal would end. The last
// field, 0x60, is the 96 bytes of a stored description.
const std::string kHeader = "LBPS\2\0\0\0\x60\0\0\0\0\0\0\0"s;
// After the tag come the stage, the number of words, the hash and the microcode. The words are
// little-endian, so "abcd" is 0x64636261.
const std::string kShader = "S\1\2\0\0\0\7\0\0\0\0\0\0\0abcdefgh"s;
const std::string kTranslation = "T\1\7\0\0\0\0\0\0\0\x09\0\0\0\0\0\0\x80"s;
// The description fills the last 96 of the 129 bytes. The 1 is its sample count, at offset 27.
const std::string kPipeline = "P\5"s + std::string(58, '\0') + '\1' + std::string(68, '\0');
const std::string kFile = kHeader + kShader + kTranslation + kPipeline;

const StoredRecords kRecords{{{ShaderType::Pixel, 7, {0x64636261, 0x68676665}}},
                             {{ShaderType::Pixel, 7, 0x8000000000000009}},
                             {{.vertexHash = 5, .description = {.sampleCount = 1}}}};

class PipelineStorageTest : public testing::Test {
 protected:
  // One run of the game that meets everything in kRecords twice. Gives what the file held.
  StoredRecords Run() {
    PipelineStorage storage;
    StoredRecords earlier;
    opened = storage.Open(path, earlier);
    // Made-up host addresses that differ between the rounds. The pipeline must still be stored
    // once, so the pointers cannot be part of what makes a record new.
    for (const uintptr_t hostShader : {0x1000, 0x2000}) {
      StoredPipeline pipeline = kRecords.pipelines[0];
      pipeline.description.vertexShader = reinterpret_cast<Diligent::IShader*>(hostShader);
      storage.AddShader(ShaderType::Pixel, 7, kRecords.shaders[0].microcode);
      storage.AddTranslation(kRecords.translations[0]);
      storage.AddPipeline(pipeline);
      storage.Flush();
    }
    return earlier;
  }

  // Has to stay before path, whose initializer uses it.
  test::TempFolder folder;
  std::filesystem::path path = folder / "new/title.pipelines";
  test::LogCapture log;
  bool opened = false;
};

TEST_F(PipelineStorageTest, StoresEachRecordOnceAcrossRuns) {
  EXPECT_EQ(Run(), StoredRecords{});
  EXPECT_EQ(test::ReadFile(path), kFile);
  EXPECT_EQ(Run(), kRecords);
  EXPECT_EQ(test::ReadFile(path), kFile);
  EXPECT_EQ(log.Text(), "");
}

TEST_F(PipelineStorageTest, AFileCutAtAnyByteKeepsItsWholeRecords) {
  const size_t afterShader = kHeader.size() + kShader.size(), afterTranslation = afterShader + kTranslation.size();
  for (size_t length = 1; length < kFile.size(); ++length) {
    SCOPED_TRACE(length);
    test::WriteFile(path, kFile.substr(0, length));
    log.Clear();
    // The run keeps the whole records and adds the rest. Cut at 40 bytes, the shader that ends at
    // 38 is kept, and the translation and pipeline are written anew.
    const StoredRecords kept = Run();
    EXPECT_EQ(kept.shaders.size(), length >= afterShader);
    EXPECT_EQ(kept.translations.size(), length >= afterTranslation);
    EXPECT_TRUE(kept.pipelines.empty());
    EXPECT_EQ(test::ReadFile(path), kFile);
    // A cut exactly between records looks like a shorter but complete file, so nothing is logged.
    const bool betweenRecords = length == kHeader.size() || length == afterShader || length == afterTranslation;
    EXPECT_EQ(log.Count(length < kHeader.size() ? "another version, started again"
                                                : "a record cut short at the end, dropped"),
              !betweenRecords);
  }
}

TEST_F(PipelineStorageTest, DropsWhatItCannotUnderstand) {
  // An unknown tag gives no length to skip by, so reading stops there and the valid translation
  // behind it is lost too.
  test::WriteFile(path, kHeader + kShader + "?" + kTranslation);
  EXPECT_EQ(Run(), StoredRecords{kRecords.shaders});
  // These are the starts of the header's three fields. A mismatch in any one rejects the whole
  // file, which the run then replaces.
  for (const size_t field : {0, 4, 8}) {
    std::string foreign = kFile;
    ++foreign[field];
    test::WriteFile(path, foreign);
    StoredRecords records;
    EXPECT_FALSE(ReadStoredPipelines(path, records));
    EXPECT_EQ(Run(), StoredRecords{});
    EXPECT_EQ(test::ReadFile(path), kFile);
  }
}

TEST_F(PipelineStorageTest, NeverTakesAPointerFromTheFile) {
  // Overwrites the two shader pointers at the start of the description. They must come back as
  // null, as in kRecords.
  test::WriteFile(path, std::string(kFile).replace(kFile.size() - 96, 16, 16, 'x'));
  EXPECT_EQ(Run(), kRecords);
}

TEST_F(PipelineStorageTest, NoFailureLosesAStoredRecordOrGoesUnreported) {
  test::SweepFileFailures([&](test::FaultyRun& run) {
    // Starting from a cut record makes the run deal with the broken tail as well as append, so
    // that failures can strike in both.
    test::WriteFile(path, kHeader + kShader + "T\1cut");
    log.Clear();
    StoredRecords earlier;
    // Only the run itself meets the failures; preparing and checking the file happen outside it.
    run([&] { earlier = Run(); });
    const std::string file = test::ReadFile(path);
    EXPECT_TRUE(file.starts_with(kHeader + kShader));
    // Only a file that was read gives its records.
    const bool unread = earlier.shaders.empty();
    EXPECT_EQ(log.Contains("pipeline storage: cannot read " + platform::ToUtf8(path)), !opened && unread);
    EXPECT_EQ(log.Contains("cannot write"), !opened && !unread);
    // A file left incomplete must have been reported, and just once, however many later writes
    // were affected.
    if (file != kFile) {
      EXPECT_EQ(log.Count("pipeline storage: cannot"), 1);
    }
  });
}

CORRUPTION_ROW(PipelineStorage, base::AsBytes(kFile), [](base::ByteSpan bytes) {
  // Static, so that all the damaged copies go through one folder, each replacing the last.
  static const test::TempFolder folder;
  test::WriteFile(folder / "storage", bytes);
  StoredRecords records;
  return ReadStoredPipelines(folder / "storage", records);
})

}  // namespace
}  // namespace lumabridge
