/*
 * Runs the game's program as a command-line tool and judges it by its exit code, its log and the
 * files it leaves. One mode turns recorded pipeline storages into a list; the other prepares the
 * cache from that list and from what the cache already stores, and reports in a progress file and
 * a marker. StorePipelines feeds MakeList, whose list Prepare then finds in the game's folder, so
 * a test that needs a list calls MakeList first. Runs within one test share that folder, and a
 * later one sees the cache and the list of the earlier ones.
 */
#include <gmock/gmock.h>

#include "base/text.h"
#include "lumabridge/src/draw/pipelines/guest_state.h"
#include "lumabridge/src/draw/pipelines/storage.h"
#include "lumabridge/src/tools/prepare.h"
#include "platform/file_system.h"
#include "standin/guest/shaders/demo_shaders.h"
#include "tests/support/game/game_program.h"

namespace lumabridge {
namespace {

using platform::ToUtf8;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr char kList[] = "5D4E0711.pipelines.list";

class ToolModes : public testing::Test {
 protected:
  // What playing with the sprite shaders stores, and a pipeline whose pixel shader is not the game's.
  void StorePipelines(const std::filesystem::path& path) {
    PipelineStorage storage;
    StoredRecords none;
    ASSERT_TRUE(storage.Open(path, none));
    // Stores a translation with each shader, under the same key, so the storage ends up with 3
    // shaders, 3 translations and 2 pipelines. A list made from it keeps 2, 2 and 1, since the
    // foreign pixel shader takes its translation and its pipeline with it.
    const auto add = [&](const guest::ShaderSource& source) {
      const std::vector<uint32_t> microcode = source.Microcode();
      storage.AddShader(source.type, ProgramHash(microcode), microcode);
      storage.AddTranslation({source.type, ProgramHash(microcode), kKey});
      return ProgramHash(microcode);
    };
    const uint64_t vertex = add(guest::kSpriteVertexShader);
    const DrawState draw{.colorFormats = {Diligent::TEX_FORMAT_RGBA8_UNORM}, .colorMask = Diligent::COLOR_MASK_ALL};
    for (const uint64_t pixel : {add(guest::kSpritePixelShader), add({ShaderType::Pixel, "add oC0, r0, r1"})}) {
      storage.AddPipeline({vertex, kKey, pixel, kKey, DescribePipeline({}, draw, {})});
    }
    ASSERT_TRUE(storage.Flush());
  }

  test::GameResult MakeList() {
    StorePipelines(game / "played.pipelines");
    // The empty entries around the path do not count: the log is to speak of 1 storage.
    return game.Run({"--lumabridge_make_pipeline_list=" + ToUtf8(game / kList),
                     "--lumabridge_pipeline_list_inputs=|" + ToUtf8(game / "played.pipelines") + "||"});
  }

  test::GameResult Prepare(std::vector<std::string> more = {}) {
    // The fixed flags go in front, so that a test's own come later and win, as --lumabridge=false
    // does over --lumabridge=true.
    more.insert(more.begin(), {"--lumabridge=true", "--lumabridge_prepare_pipelines=" + ToUtf8(game / "progress"),
                               "--cache_root=" + ToUtf8(game / "cache")});
    return game.Run(more);
  }

  std::string Progress() const { return test::ReadFile(game / "progress"); }
  std::string Cached(const std::string& suffix) const {
    return test::ReadFile(game / ("cache/lumabridge/5D4E0711" + suffix));
  }

  static constexpr uint64_t kKey = 0b11;  // Two interpolators.
  test::GameInstallation game;
};

TEST_F(ToolModes, AListMadeFromAStoragePreparesAnEmptyCache) {
  const test::GameResult made = MakeList();
  EXPECT_EQ(made.exitCode, 0);
  EXPECT_THAT(made.log,
              HasSubstr("from 1 storages: 2 of 3 shaders (1 pixel, 1 vertex of which 0 with their exports linked to a "
                        "pixel shader; 1 not in the game's files, 0 of them vertex shaders patched beyond their vertex "
                        "layout and exports), 2 translations and 1 pipelines (1 and 1 left out with their shaders)"));

  // A tool needs no executable to check, and starts no game.
  ASSERT_TRUE(platform::Remove(game / "assets/default.xex"));
  const test::GameResult prepared = Prepare();
  EXPECT_EQ(prepared.exitCode, 0);
  // 2 translations and 1 pipeline make 3 steps, all of them done.
  EXPECT_EQ(Progress(), "done 3 3\n");
  EXPECT_THAT(prepared.log,
              HasSubstr("2 of 2 shaders rebuilt from the game's files (0 not found, 0 with another hash)"));
  EXPECT_THAT(prepared.log, HasSubstr("2 translations and 1 pipelines made in"));
  EXPECT_THAT(prepared.log, HasSubstr("(0 failed)"));
  EXPECT_THAT(prepared.log, Not(HasSubstr("[error]")));
  EXPECT_FALSE(Cached(".vkcache").empty());

  const std::string stored = Cached(".pipelines");
  const test::GameResult again = Prepare({"--lumabridge_pipeline_library=on"});
  EXPECT_THAT(again.log, HasSubstr("KB made again"));
  EXPECT_THAT(again.log, HasSubstr("1 pipelines linked"));
  EXPECT_EQ(Progress(), "done 3 3\n");
  // The second run finds its records stored already and must not add them again, so the file stays
  // the same to the byte.
  EXPECT_EQ(Cached(".pipelines"), stored);
}

TEST_F(ToolModes, TheMarkerNamesTheProgramItsLibrariesTheListAndTheDriver) {
  test::WriteFile(game / kList, "no list");
  test::WriteFile(game / "REXzz.DLL", "12345");
  const test::GameResult result = Prepare();
  EXPECT_THAT(result.log, HasSubstr(": not a pipeline list); the stored pipelines only"));
  EXPECT_EQ(Progress(), "done 0 0\n");

  const std::string marker = Cached(".prepared");
  const auto lines = base::SplitLines(marker);
  // With five lines or more, the third from the end cannot be one of the first two.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "lumabridge prepared 1");
  EXPECT_THAT(lines[1], HasSubstr(" SL2Vessik"));
  // Ticks since 1601 have 18 digits and begin with 13 or 14 until 2076.
  const std::string_view library = lines[lines.size() - 3];
  EXPECT_THAT(library, testing::AllOf(StartsWith("file 5 1"), EndsWith(" REXzz.DLL")));
  // "file 5 " has 7 characters, the ticks 18 and " REXzz.DLL" 10. The 5 is the size of the
  // contents written above, as the 7 in the next line is that of "no list".
  EXPECT_EQ(library.size(), 7u + 18 + 10);
  EXPECT_THAT(lines[lines.size() - 2], testing::AllOf(StartsWith("file 7 "), EndsWith(kList)));
  EXPECT_THAT(lines.back(), StartsWith("driver "));
  EXPECT_GE(lines.back().size(), 7u + 19 + 32);
}

TEST_F(ToolModes, AnotherTitlesListIsNotUsedAndACutOneIsUsedAsFarAsItGoes) {
  ASSERT_EQ(MakeList().exitCode, 0);
  const std::string list = test::ReadFile(game / kList);
  // Byte 16 is the lowest of the title's number: 0x11 becomes 0x12, and 5D4E0711 reads as
  // 5D4E0712. A copy is changed, because the intact list is needed for the cut below.
  test::WriteFile(game / kList, std::string(list).replace(16, 1, "\x12"));
  EXPECT_THAT(Prepare().log, HasSubstr("is another title's (5D4E0712); not used"));
  EXPECT_EQ(Progress(), "done 0 0\n");

  // One byte less makes the last record incomplete. It is dropped, 2 of the 3 steps remain, and
  // the run still succeeds.
  test::WriteFile(game / kList, list.substr(0, list.size() - 1));
  EXPECT_EQ(Prepare().exitCode, 0);
  EXPECT_EQ(Progress(), "done 2 2\n");
}

TEST_F(ToolModes, AFailedPreparationSaysWhyAndExitsWithOne) {
  // A plain file in the place of the cache folder, in which no storage can be created.
  test::WriteFile(game / "a file", "");
  const std::vector<std::pair<std::string, std::string>> cases{
      {"--lumabridge=false", "Lumabridge is off: the Xenos path draws"},
      {"--lumabridge_pipeline_storage=false", "no pipeline storage"},
      {"--lumabridge_scale_in_constants=false", "lumabridge_scale_in_constants is off"},
      {"--cache_root=" + ToUtf8(game / "a file"), "cannot write the pipeline storage"},
  };
  for (const auto& [argument, reason] : cases) {
    const test::GameResult result = Prepare({argument});
    EXPECT_EQ(result.exitCode, 1) << argument;
    // The whole file is compared, so each run has to replace the line of the run before instead of
    // adding to it.
    EXPECT_EQ(Progress(), "failed 0 0 " + reason + "\n");
    EXPECT_THAT(result.log, HasSubstr("[error] [lumabridge] prepare_pipelines: " + reason));
  }
  EXPECT_EQ(Cached(".prepared"), "");
}

TEST_F(ToolModes, AListThatCannotBeMadeExitsWithOneAndPreparesNothing) {
  // Both modes are asked for at once: the list's failure ends the run before any progress is
  // written.
  const test::GameResult result =
      Prepare({"--lumabridge_make_pipeline_list=" + ToUtf8(game / kList), "--lumabridge_pipeline_list_inputs=||"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.log, HasSubstr("make_pipeline_list: no inputs"));
  EXPECT_EQ(Progress(), "");

  ASSERT_TRUE(platform::RemoveTree(game / "assets/gen"));
  EXPECT_THAT(MakeList().log, HasSubstr("make_pipeline_list: no shader found in the game's files"));
  EXPECT_FALSE(platform::Exists(game / kList));
}

TEST(PrepareThreads, SpreadOverTheMachine) {
  // The second number fits hardware / 6, held between 2 and 4: 16 gives 2, 18 gives 3, 24 gives 4,
  // and 64 stays at 4. The first is the hardware's own count but at least 4, so a count of 0 still
  // gets threads.
  const std::vector<std::pair<uint32_t, PrepareThreads>> cases{{0, {4, 2}},   {4, {4, 2}},   {16, {16, 2}},
                                                               {18, {18, 3}}, {24, {24, 4}}, {64, {64, 4}}};
  for (const auto& [hardware, threads] : cases) EXPECT_EQ(PrepareThreadsFor(hardware), threads) << hardware;
}

}  // namespace
}  // namespace lumabridge
