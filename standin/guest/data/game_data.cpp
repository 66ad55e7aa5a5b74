/*
 * Makes a small game's files in memory, as a map from path to bytes. The demo's shaders are
 * wrapped in containers and joined into one archived file; BuildArchives then lays files end to
 * end in their parts and describes them in a scrambled header. BuildGameData adds a minimal
 * executable that carries the title's id.
 */
#include "standin/guest/data/game_data.h"

#include <random>

#include "base/build_info.h"
#include "standin/guest/shaders/demo_shaders.h"

namespace guest {
namespace {

using base::AppendBig;
using base::AppendLittle;

constexpr uint32_t kArkVersion = 5;
constexpr int32_t kArkSeed = 0x1F2E3D4C;

base::Bytes ToBytes(std::string_view text) { return {text.begin(), text.end()}; }

// A count of items, then their bytes.
void AppendTable(base::Bytes& header, base::ByteSpan table, size_t itemSize) {
  // Text is a table of one-byte items, so its count is its length; 48 bytes of 24-byte entries
  // count as 2.
  AppendLittle(header, static_cast<uint32_t>(table.size() / itemSize));
  base::Append(header, table);
}

struct StringTable {
  // Returns the string's index and not its offset, which is noted before the text is appended.
  // After "about.txt" and its closing zero, the next string has index 1 and offset 10. Repeated
  // strings are stored again.
  int32_t Add(std::string_view text) {
    AppendLittle(offsets, static_cast<int32_t>(blob.size()));
    base::Append(blob, base::AsBytes(text));
    blob.push_back(0);
    return count++;
  }

  base::Bytes blob;
  base::Bytes offsets;
  int32_t count = 0;
};

// For a positive seed the key stream is the standard library's minimal standard generator.
base::Bytes Scramble(base::ByteSpan plain, int32_t seed) {
  base::Bytes stored;
  // The seed goes first and unscrambled, since a reader needs it to start the same key stream.
  AppendLittle(stored, seed);
  std::minstd_rand0 keys(seed);
  // Each byte uses the low eight bits of one key: seed 1 gives 16807, or 0x41A7, so the first byte
  // is XORed with 0xA7. The same step restores it.
  for (const uint8_t byte : plain) stored.push_back(byte ^ static_cast<uint8_t>(keys()));
  return stored;
}

base::Bytes BuildShaderArchive() {
  base::Bytes file;
  for (const ShaderSource* shader : ArchivedShaders()) AppendShaderContainer(file, shader->type, shader->Microcode());
  return file;
}

}  // namespace

void AppendShaderContainer(base::Bytes& file, rex::graphics::xenos::ShaderType type,
                           std::span<const uint32_t> microcode) {
  constexpr uint32_t kPixelMagic = 0x102A1100, kVertexMagic = 0x102A1101, kHeaderSize = 12;
  AppendBig(file, type == rex::graphics::xenos::ShaderType::Vertex ? kVertexMagic : kPixelMagic);
  AppendBig(file, kHeaderSize);
  AppendBig(file, static_cast<uint32_t>(microcode.size_bytes()));
  // The words count as big-endian already, so low byte first keeps the order they have in a
  // little-endian host's memory.
  for (const uint32_t word : microcode) AppendLittle(file, word);
}

GameFiles BuildArchives(const std::vector<ArchivePart>& parts, int32_t seed) {
  constexpr size_t kFileEntrySize = 24;
  GameFiles files;
  StringTable strings;
  base::Bytes partSizes, fileTable;
  int64_t offset = 0;
  for (const ArchivePart& part : parts) {
    base::Bytes& contents = files[part.path];
    for (const ArchivedFile& file : part.files) {
      // An entry's fields must add up to kFileEntrySize, by which the header works out the number
      // of files.
      AppendLittle(fileTable, offset);
      AppendLittle(fileTable, strings.Add(file.name));
      AppendLittle(fileTable, strings.Add(file.folder));
      AppendLittle(fileTable, static_cast<uint32_t>(file.contents.size()));
      AppendLittle(fileTable, file.inflatedSize);
      base::Append(contents, file.contents);
      // Offsets run on across the parts: with a first part of 100 bytes, a file 20 bytes into the
      // second has offset 120.
      offset += std::ssize(file.contents);
    }
    AppendLittle(partSizes, static_cast<uint32_t>(contents.size()));
  }

  const auto partCount = static_cast<uint32_t>(parts.size());
  base::Bytes header;
  AppendLittle(header, kArkVersion);
  AppendLittle(header, partCount);
  AppendTable(header, partSizes, sizeof(uint32_t));
  // Paths differ in length, so their number is written here and each then follows its own length.
  AppendLittle(header, partCount);
  for (const ArchivePart& part : parts) AppendTable(header, base::AsBytes(part.path), 1);
  AppendTable(header, strings.blob, 1);
  AppendTable(header, strings.offsets, sizeof(int32_t));
  AppendTable(header, fileTable, kFileEntrySize);
  files[kArkHeaderPath] = Scramble(header, seed);
  return files;
}

base::Bytes BuildExecutable(uint32_t titleId) {
  constexpr size_t kHeaderCountOffset = 20, kTitleIdOffset = 12, kExecutionInfoSize = 24;
  constexpr uint32_t kExecutionInfoKey = 0x00040006, kExecutionInfoOffset = 32;
  base::Bytes executable = ToBytes("XEX2");
  // Growing fills the gap with zeros. The count, key and offset then take bytes 20 to 31, so the
  // execution info starts at 32, as its offset says.
  executable.resize(kHeaderCountOffset);
  AppendBig<uint32_t>(executable, 1);
  AppendBig(executable, kExecutionInfoKey);
  AppendBig(executable, kExecutionInfoOffset);
  executable.resize(kExecutionInfoOffset + kExecutionInfoSize);
  base::StoreBig(&executable[kExecutionInfoOffset + kTitleIdOffset], titleId);
  return executable;
}

GameFiles BuildGameData() {
  const ArchivePart part{
      "gen/main_xbox_0.ark",
      {{".", "about.txt", ToBytes("The demo title's archive.\n")}, {".", "xbox_shaders", BuildShaderArchive()}}};
  GameFiles files = BuildArchives({part}, kArkSeed);
  // Its CRC-32 is SL2_STANDIN_XEX_CRC32 in cmake/settings.cmake.
  files["default.xex"] = BuildExecutable(build::kTitleId);
  return files;
}

}  // namespace guest
