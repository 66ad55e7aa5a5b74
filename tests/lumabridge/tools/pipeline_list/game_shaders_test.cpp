/*
 * Builds shader containers and chunked, deflated files in memory and checks which of them are
 * found, indexed or refused. The bytes go into a scan directly, or through a file that a profile
 * names. The index keeps one copy of each program and finds it by type and by the length and hash
 * of its last words. A separate test walks the control flow of a handmade program to tell its
 * fetches from its ALU instructions.
 */
#include "lumabridge/src/tools/pipeline_list/game_shaders.h"

#include <gmock/gmock.h>

#include "lumabridge/src/tools/pipeline_list/shader_patches.h"
#include "tests/support/corruption.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace lumabridge {
namespace {

using base::Bytes;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kVertexMagic = 0x102A1101, kPixelMagic = 0x102A1100;

Bytes Container(uint32_t magic, const std::vector<uint32_t>& words, uint32_t offset = 12) {
  Bytes bytes;
  for (const uint32_t word : {magic, offset, static_cast<uint32_t>(words.size() * 4)}) base::AppendBig(bytes, word);
  // Pads up to `offset` but never cuts the 12-byte header, so an offset of 8 gives a header whose
  // program would start inside the header itself.
  bytes.resize(std::max<size_t>(offset, bytes.size()));
  for (const uint32_t word : words) base::AppendLittle(bytes, word);
  return bytes;
}

Bytes operator+(Bytes first, const Bytes& second) {
  base::Append(first, second);
  return first;
}

// Its stream is one stored deflate block.
Bytes Chunk(const Bytes& contents, uint32_t outputOffset, bool last, int32_t sizeError = 0) {
  const auto size = static_cast<uint16_t>(contents.size());
  // A stored block adds five bytes: the flag of the final block, then the length and its
  // complement in 16 bits each. `contents` must therefore stay below 64 KiB.
  const uint32_t compressedSize = size + 5;
  Bytes chunk{'C', 'H', 'N', 'K'};
  // A chunk that is not the last points to the byte right behind itself: 14 bytes of contents take
  // 19 as a stream, so the next chunk starts at 128 + 19 = 147.
  for (const uint32_t word : {128u, compressedSize, last ? 0 : 128 + compressedSize, 0u,
                              static_cast<uint32_t>(size + sizeError), outputOffset})
    base::AppendBig(chunk, word);
  chunk.resize(128);
  chunk.push_back(1);
  base::AppendLittle(chunk, size);
  base::AppendLittle<uint16_t>(chunk, ~size);
  return chunk + contents;
}

// A container that is whole only once both chunks are in their places.
Bytes ChunkedFile(int32_t sizeError = 0) {
  // The container has 24 bytes and is split at 10, inside its header. The tail comes first in the
  // file, so only the output offsets 10 and 0 put the parts in order.
  const Bytes container = Container(kVertexMagic, {1, 2, 3});
  return Chunk({container.begin() + 10, container.end()}, 10, false) +
         Chunk({container.begin(), container.begin() + 10}, 0, true, sizeError);
}

bool LoadFile(base::ByteSpan bytes) {
  static const test::TempFolder folder;
  static constexpr std::array kNames{"absent.bin", "Gen/Shaders.bin"};
  // The name on disk is in lower case while the profile says Gen/Shaders.bin, so the lookup has to
  // ignore case.
  test::WriteFile(folder / "gen/shaders.bin", bytes);
  return GameShaders().Load(folder.Path(), Profile{.shader_files = kNames});
}

TEST(GameShaders, FindsContainersAtAnyOffsetWithinTheirBounds) {
  const Bytes whole = Container(kPixelMagic, {7});
  struct Case {
    Bytes bytes;
    size_t containers;
  };
  // A container may start at any byte, here at 3. Its program must be complete and not empty, and
  // must start behind the header, on a multiple of four and at most 65536 bytes in: 8, 14 and
  // 65540 each break one of these rules.
  for (const auto& [bytes, containers] : {Case{Bytes(3) + whole, 1},
                                          {Bytes(whole.begin(), whole.end() - 1), 0},
                                          {Container(0x102A1102, {7}), 0},
                                          {Container(kPixelMagic, {}), 0},
                                          {Container(kPixelMagic, {7}, 65536), 1},
                                          {Container(kPixelMagic, {7}, 65540), 0},
                                          {Container(kPixelMagic, {7}, 8), 0},
                                          {Container(kPixelMagic, {7}, 14), 0}}) {
    EXPECT_EQ(GameShaders().Scan(bytes), containers) << bytes.size() << " bytes";
  }
}

TEST(GameShaders, IndexesEachProgramOnceAndFindsItByItsTail) {
  GameShaders index;
  EXPECT_EQ(index.Scan(Container(kVertexMagic, {1, 2, 3}) + Container(kVertexMagic, {1, 2, 3}) +
                       Container(kVertexMagic, {9, 2, 3})),
            3u);
  ASSERT_EQ(index.Programs().size(), 2u);
  // Both vertex programs end in 2, 3. The one indexed first is returned, as a view into the index,
  // and a search for the other type does not find it.
  const uint64_t tail = ProgramHash(std::vector<uint32_t>{2, 3});
  EXPECT_EQ(index.Find(ShaderType::Vertex, 2, tail).data(), &index.Programs()[0].words[1]);
  EXPECT_THAT(index.Find(ShaderType::Pixel, 2, tail), IsEmpty());
  index.Scan(Container(kPixelMagic, {1, 2, 3}));
  EXPECT_THAT(index.Find(ShaderType::Pixel, 2, tail), ElementsAre(2, 3));
}

TEST(GameShaders, InflatesChunkChainsAndSkipsAFileWithABadChunk) {
  const test::LogCapture log;
  EXPECT_TRUE(LoadFile(ChunkedFile()));
  EXPECT_TRUE(LoadFile(Chunk(Container(kPixelMagic, {7}), 0, false))) << "a chain that just ends";
  EXPECT_EQ(log.Count("pipeline list: 1 shader containers in"), 2);
  EXPECT_EQ(log.Count("absent.bin is missing"), 2);
  // The first two claim one byte more or less than the stream holds. The third has a whole
  // container right behind its tag, yet a file that starts as a chunk is not scanned as a plain
  // one.
  for (const Bytes& bad : {ChunkedFile(1), ChunkedFile(-1), Bytes{'C', 'H', 'N', 'K'} + Container(kPixelMagic, {7})})
    EXPECT_FALSE(LoadFile(bad));
  EXPECT_EQ(log.Count("could not be decompressed"), 3);
}

TEST(ListInstructions, FollowsEveryFormOfExecUpToTheFirstInstruction) {
  // Opcode 13 runs slots 1 to 3: a vertex fetch, a texture fetch and an ALU instruction. Opcode 7 is no exec, and slot
  // 1 would read as one if it were control flow.
  std::vector<uint32_t> program{0x00053001, 0x1004D000, 0x70000000, 0x00001000, 0x1000, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  // The program is expected in guest byte order. In its first word, 0x00053001, the low bits give
  // slot 1 and count 3, and bits 16 and 18 mark the first two instructions as fetches. Taking
  // opcode 7 for an exec would add slot 4 to the ALU list.
  for (uint32_t& word : program) word = base::ByteSwap(word);
  const InstructionList list = ListInstructions(program);
  EXPECT_THAT(list.vertexFetches, ElementsAre(1));
  EXPECT_THAT(list.alu, ElementsAre(3));
}

CORRUPTION_ROW(ShaderChunks, ChunkedFile(), LoadFile)
CORRUPTION_ROW(ShaderContainers, Container(kVertexMagic, {1, 2, 3}),
               [](base::ByteSpan bytes) { return GameShaders().Scan(bytes) != 0; })

}  // namespace
}  // namespace lumabridge
