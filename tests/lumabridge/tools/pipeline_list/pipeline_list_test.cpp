/*
 * Makes pipeline lists out of stored records and the game's shader programs, sends them through a
 * file and rebuilds the records. For each shader a list holds the key of a game program and
 * patches to it, not microcode, so a rebuild needs an index with the same programs. The fixture
 * collects one folder of records per store, and all of them go into the next list. The file tests
 * change or cut a small sample at offsets that follow from its record sizes.
 */
#include "lumabridge/src/tools/pipeline_list/pipeline_list.h"

#include <gmock/gmock.h>
#include <rex/graphics/shader_assembler.h>

#include "lumabridge/src/draw/pipelines/storage.h"
#include "standin/guest/data/game_data.h"
#include "tests/support/corruption.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace lumabridge {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;
using Kind = ShaderPatch::Kind;

constexpr uint32_t kTitle = 0x5D4E0711;

StoredShader Shader(ShaderType type, const std::string& text) {
  auto microcode = rex::graphics::Assemble(type, text);
  // A braced list is evaluated from left to right, so the hash is taken before the microcode is
  // moved away.
  return {type, ProgramHash(microcode), std::move(microcode)};
}

// Slot 0 holds the control flow, so the fetch is slot 1, `work` is slot 2 and the two moves are
// slots 3 and 4. Five slots of three words make 15 dwords.
StoredShader Vertex(const std::string& fetch, const std::string& exported = "o0", const std::string& work = "mul") {
  return Shader(ShaderType::Vertex,
                "vfetch r1, " + fetch + "\n" + work + " r1, r1, c0\nmov oPos, r1\nmov " + exported + ", r1");
}

const StoredShader kGameVertex = Vertex("r0.x, vf0, float4, stride=4");
const StoredShader kGamePixel = Shader(ShaderType::Pixel, "mov oC0, r0");

GameShaders IndexOf(std::initializer_list<StoredShader> programs) {
  base::Bytes file;
  for (const StoredShader& program : programs) guest::AppendShaderContainer(file, program.type, program.microcode);
  GameShaders index;
  index.Scan(file);
  return index;
}

// The two shaders, a translation of each, and their pipeline.
StoredRecords Drawn(const StoredShader& vertex, const StoredShader& pixel) {
  return {{vertex, pixel},
          {{vertex.type, vertex.hash, 1}, {pixel.type, pixel.hash, 1}},
          {{vertex.hash, 1, pixel.hash, 1, {.sampleCount = 1}}}};
}

class PipelineListTest : public testing::Test {
 protected:
  void Store(const StoredRecords& records) {
    // The folder's name is made before the push, so the inputs are called 0, 1 and so on.
    inputs.push_back(folder / std::to_string(inputs.size()));
    PipelineStorage storage;
    StoredRecords none;
    ASSERT_TRUE(storage.Open(inputs.back(), none));
    for (const auto& shader : records.shaders) storage.AddShader(shader.type, shader.hash, shader.microcode);
    for (const auto& translation : records.translations) storage.AddTranslation(translation);
    for (const auto& pipeline : records.pipelines) storage.AddPipeline(pipeline);
    // Lists are made from the folders alone, so the records must be on disk before this returns.
    storage.Flush();
  }

  PipelineList Make(GameShaders index) {
    PipelineList list;
    counts = {};
    EXPECT_TRUE(MakePipelineList(index, kTitle, inputs, list, counts));
    return list;
  }

  test::TempFolder folder;
  test::LogCapture log;
  std::vector<std::filesystem::path> inputs;
  MakeListCounts counts;
};

TEST_F(PipelineListTest, RebuildsPatchedShadersFromTheGamesProgramsAndHoldsNoneOfTheirCode) {
  const StoredRecords drawn = Drawn(Vertex("r0.x, vf0, float4, stride=9, offset=2", "o3"), kGamePixel);
  Store(drawn);
  Store(drawn);
  const PipelineList made = Make(IndexOf({kGamePixel, kGameVertex}));
  // The second, equal input raises the number of inputs to 2 but adds no records: there are still
  // 2 shaders, 2 translations and 1 pipeline.
  EXPECT_THAT(counts, FieldsAre(2, 2, 1, 1, 1, 0, 0, 2, 1, 0, 0));
  ASSERT_EQ(made.shaders.size(), 2u);
  EXPECT_EQ(made.shaders[0].gameKey, kGameVertex.hash);
  // Compared with the game's vertex shader, the stride goes from 4 to 9 (bit 11) and the offset
  // from 0 to 2 (bit 12), with the values in the order of their bits. The move in slot 4 exports
  // to o3 instead of o0.
  EXPECT_THAT(made.shaders[0].patches, ElementsAre(ShaderPatch{Kind::VertexFetch, 1, 1 << 11 | 1 << 12, {9, 2}},
                                                   ShaderPatch{Kind::Alu, 4, 1 << 0, {3}}));

  ASSERT_TRUE(WritePipelineList(made, folder / "list"));
  const std::string file = test::ReadFile(folder / "list");
  // The explicit length is needed because the text contains zero bytes, at which a plain literal
  // would end.
  EXPECT_EQ(file.substr(0, 20), std::string("LBPL\2\0\0\0\2\0\0\0\x60\0\0\0\x11\x07\x4E\x5D", 20));
  // The header takes 32 bytes. The vertex shader takes 24 plus patches of 14 and 10, which are 6
  // each and 4 per value. The unpatched pixel shader takes 24, each translation 18 and the
  // pipeline 129.
  EXPECT_EQ(file.size(), 32u + (24 + 14 + 10) + 24 + 2 * 18 + 129);
  EXPECT_EQ(file.substr(32 + 24 + 14, 10), std::string("\4\x80\1\0\0\0\3\0\0\0", 10));

  PipelineList read;
  std::string reason;
  ASSERT_TRUE(ReadPipelineList(read, folder / "list", reason));
  // Indexed in the opposite order from the one used for making, so a game program has to be found
  // by its key and not by its position.
  GameShaders players = IndexOf({kGameVertex, kGamePixel});
  StoredRecords rebuilt;
  ApplyListCounts applied;
  ApplyPipelineList(read, players, rebuilt, applied);
  EXPECT_EQ(read.id, kTitle);
  EXPECT_EQ(rebuilt, drawn);
  EXPECT_THAT(applied, FieldsAre(2, 0, 0, 2, 1));
}

TEST_F(PipelineListTest, TakesTheProgramThatNeedsTheFewestFields) {
  Store({{Vertex("r0.x, vf1, float4, stride=9, offset=2")}});
  // This one differs from the stored shader in stride and offset, kGameVertex in the fetch
  // constant as well. Two fields win over three, whichever program is indexed first.
  const StoredShader nearer = Vertex("r0.x, vf1, float4, stride=4");
  EXPECT_EQ(Make(IndexOf({kGameVertex, nearer})).shaders.at(0).gameKey, nearer.hash);
  EXPECT_EQ(Make(IndexOf({nearer, kGameVertex})).shaders.at(0).gameKey, nearer.hash);
}

TEST_F(PipelineListTest, LeavesOutWhatTheGamesFilesCannotGiveWithAllThatNeedsIt) {
  // Each of these three draws has one shader that patches cannot reach: r1 read in place of r0, a
  // fetch from r2 in place of r0, and add in place of mul.
  Store(Drawn(kGameVertex, Shader(ShaderType::Pixel, "mov oC0, r1")));
  Store(Drawn(Vertex("r2.x, vf0, float4, stride=4"), kGamePixel));
  Store(Drawn(Vertex("r0.x, vf0, float4, stride=4", "o0", "add"), kGamePixel));
  const StoredPipeline depthOnly{.vertexHash = kGameVertex.hash};
  // This input brings no shaders. Its vertex shader comes from the first input, so references are
  // resolved over all inputs together, and a pipeline without a pixel shader is kept.
  Store({.pipelines = {depthOnly}});
  const PipelineList list = Make(IndexOf({kGameVertex, kGamePixel}));
  // The four inputs hold five distinct shaders. Each of the three left out takes one translation
  // and one pipeline with it, so 2 translations and 1 pipeline remain.
  EXPECT_THAT(counts, FieldsAre(4, 5, 1, 1, 0, 3, 1, 2, 1, 3, 3));
  EXPECT_THAT(list.pipelines, ElementsAre(depthOnly));
  EXPECT_EQ(log.Count("dwords) left out: not in the game's shader files"), 3);
}

TEST_F(PipelineListTest, AnInputThatCannotBeReadEndsTheMaking) {
  Store(Drawn(kGameVertex, kGamePixel));
  inputs.push_back(folder / "absent");
  GameShaders index = IndexOf({kGameVertex, kGamePixel});
  PipelineList list;
  EXPECT_FALSE(MakePipelineList(index, kTitle, inputs, list, counts));
  EXPECT_THAT(list.shaders, IsEmpty());
  EXPECT_TRUE(log.Contains("absent is missing or of another version"));
}

TEST_F(PipelineListTest, ShadersThatDoNotRebuildGiveNothing) {
  Store(Drawn(Vertex("r0.x, vf0, float4, stride=9"), kGamePixel));
  PipelineList list = Make(IndexOf({kGameVertex, kGamePixel}));
  // The stride becomes 8 where the shader's recorded hash stands for 9, so the patched result is
  // rejected. The pixel shader fails for another reason, as its program is not in the index.
  // Without the two, the translations and the pipeline go as well.
  list.shaders[0].patches[0].values[0] = 8;
  GameShaders index = IndexOf({kGameVertex});
  StoredRecords records;
  ApplyListCounts applied;
  ApplyPipelineList(list, index, records, applied);
  EXPECT_THAT(applied, FieldsAre(0, 1, 1, 0, 0));
  EXPECT_EQ(records, StoredRecords{});
}

// In the file the header ends at 32, the shader at 76 (24 + 10 + 10), the translation at 94 and
// the pipeline at 223. The tests below count on these offsets, so a change to the sample moves
// them.
const PipelineList kSample{
    kTitle,
    {{ShaderType::Vertex, 15, 1, kGameVertex.hash, {{Kind::VertexFetch, 1, 1 << 11, {9}}, {Kind::Alu, 4, 1, {3}}}}},
    {{ShaderType::Vertex, 1, 2}},
    {{.vertexHash = 1}}};

base::Bytes SampleFile() {
  const test::TempFolder folder;
  EXPECT_TRUE(WritePipelineList(kSample, folder / "list"));
  const std::string file = test::ReadFile(folder / "list");
  return {file.begin(), file.end()};
}

// Gives the reason for a refusal, else nothing.
std::string Read(base::ByteSpan bytes, PipelineList& list) {
  static const test::TempFolder folder;
  test::WriteFile(folder / "list", bytes);
  std::string reason;
  const bool accepted = ReadPipelineList(list, folder / "list", reason);
  EXPECT_EQ(accepted, reason.empty());
  return reason;
}

TEST(PipelineListFile, SaysWhyItIsRefused) {
  struct Case {
    size_t offset;
    uint8_t value;
    const char* reason;
  };
  constexpr const char* kVersion = "made for another Lumabridge version";
  PipelineList list;
  // The changes at 4, 8 and 12 hit header fields and count as another version, be the number
  // higher or lower. Offset 76 is the first byte of the translation, behind a header that is in
  // order, so there the file counts as damaged.
  for (const auto& [offset, value, reason] : {Case{0, 'X', "not a pipeline list"},
                                              {4, 3, kVersion},
                                              {4, 0, kVersion},
                                              {8, 1, kVersion},
                                              {12, 95, kVersion},
                                              {76, 'X', "damaged"}}) {
    base::Bytes bytes = SampleFile();
    bytes[offset] = value;
    EXPECT_EQ(Read(bytes, list), reason) << offset;
  }
  const base::Bytes whole = SampleFile();
  // One byte less than the header.
  EXPECT_EQ(Read(std::span(whole).first(31), list), "not a pipeline list");
  std::string reason;
  EXPECT_FALSE(ReadPipelineList(list, test::TempFolder() / "absent", reason));
  EXPECT_EQ(reason, "missing");
}

TEST(PipelineListFile, KeepsTheWholeRecordsOfACutFile) {
  const base::Bytes whole = SampleFile();
  // Starts with the bare header, the shortest file that is accepted. A record appears only once
  // its last byte is there: the shader from 76 bytes on, the translation from 94.
  for (size_t length = 32; length <= whole.size(); ++length) {
    PipelineList list;
    EXPECT_EQ(Read(std::span(whole).first(length), list), "");
    EXPECT_EQ(list.shaders.size(), length >= 76);
    EXPECT_EQ(list.translations.size(), length >= 94);
    EXPECT_EQ(list == kSample, length == whole.size());
  }
}

TEST(PipelineListFile, ReadsTheFirstVersionsPatches) {
  base::Bytes bytes = SampleFile();
  // Keeps the shader record up to its patch count, which takes the last 2 of its 24 bytes and is
  // appended below.
  bytes.resize(32 + 22);
  // In version 1 the mask of a patch has 16 bits: the bytes 00 C8 are 0xC800, so bits 11, 14 and
  // 15. Only bit 11 brings a value, the 9.
  bytes[4] = 1;
  // One patch; the mask's two highest bits name no field and have no value.
  base::Append(bytes, base::Bytes{1, 0, 7, 0, 0x00, 0xC8, 9, 0, 0, 0});
  PipelineList list;
  ASSERT_EQ(Read(bytes, list), "");
  EXPECT_THAT(list.shaders.at(0).patches, ElementsAre(ShaderPatch{Kind::VertexFetch, 7, 0xC800, {9}}));
}

TEST(PipelineListFile, AFailedWriteIsReportedAndKeepsTheOldList) {
  test::SweepFileFailures([](test::FaultyRun& run) {
    const test::TempFolder folder;
    test::WriteFile(folder / "list", "old");
    bool written = false;
    run([&] { written = WritePipelineList(kSample, folder / "list"); });
    // The old list gives way exactly when success is reported, and a run without an injected fault
    // has to succeed.
    EXPECT_EQ(test::ReadFile(folder / "list") != "old", written);
    EXPECT_TRUE(written || run.Faulted());
  });
}

bool ReadsAndApplies(base::ByteSpan bytes) {
  PipelineList list;
  const bool accepted = Read(bytes, list).empty();
  GameShaders index = IndexOf({kGameVertex});
  StoredRecords records;
  ApplyListCounts counts;
  // Applied even when the file was refused, so that whatever was read up to that point goes
  // through the rebuild too.
  ApplyPipelineList(list, index, records, counts);
  return accepted;
}

CORRUPTION_ROW(PipelineList, SampleFile(), ReadsAndApplies)

}  // namespace
}  // namespace lumabridge
