/*
 * Collects the distinct shader programs in a game's files and finds them again by the hash of
 * their last words. Load reads the files that the profile names, inflating those that start with
 * the chunk magic, and then lets the profile's reader hand over further buffers. Both ways end in
 * Scan, which tries to read a container at each byte offset and copies out programs not seen
 * before. Find builds its lookup tables on first use, and Scan discards them when it adds a
 * program.
 */
#include "lumabridge/src/tools/pipeline_list/game_shaders.h"

#include <rex/logging.h>
#include <stb_image.h>

#include <climits>
#include <optional>

#include "base/whole_file.h"
#include "platform/path.h"

namespace lumabridge {
namespace {

// A container is a magic word, then the offset and the size of its microcode.
constexpr size_t kContainerHeaderSize = 12;
constexpr uint32_t kContainerMagic = 0x102A0000;
// Leaves out bits 8 to 15, which may have any value, and bit 0, which tells the shader type:
// 0x102A1100 is a pixel shader and 0x102A1101 a vertex shader.
constexpr uint32_t kContainerMagicMask = 0xFFFF00FE;
constexpr uint32_t kVertexShaderBit = 1;
// Scan also meets bytes that merely look like a container, so an implausible offset rejects them.
constexpr uint32_t kLargestMicrocodeOffset = 0x10000;

constexpr std::string_view kChunkMagic = "CHNK";
constexpr size_t kSmallestChunkHeader = 128;
constexpr uint32_t kLargestChunk = 64 << 20;
constexpr uint32_t kLargestChunkOffset = 256 << 20;

std::optional<GameProgram> ReadContainer(base::ByteSpan bytes) {
  base::ByteReader reader(bytes);
  const auto magic = reader.Big<uint32_t>();
  if ((magic & kContainerMagicMask) != kContainerMagic) return std::nullopt;
  const auto offset = reader.Big<uint32_t>();
  const auto size = reader.Big<uint32_t>();
  // The offset counts from the container's start, so it cannot lie inside the header. The OR tests
  // both numbers for whole words at once: 0x24 | 0x102 is 0x126, which leaves 2.
  if (offset < kContainerHeaderSize || offset > kLargestMicrocodeOffset || size == 0 ||
      (offset | size) % sizeof(uint32_t) != 0)
    return std::nullopt;
  const base::ByteSpan microcode = reader.Seek(offset).Take(size);
  // The size may reach past the end of the bytes, which shows only after the microcode was taken.
  if (!reader.Ok()) return std::nullopt;
  return GameProgram{magic & kVertexShaderBit ? ShaderType::Vertex : ShaderType::Pixel, ToWords(microcode)};
}

bool StartsChunk(base::ByteSpan bytes) { return base::AsText(bytes).starts_with(kChunkMagic); }

// Inflates the chunk into its place in `output` and gives the distance to the next one, 0 after the last.
std::optional<uint32_t> InflateChunk(base::ByteSpan chunk, base::Bytes& output) {
  base::ByteReader reader(chunk);
  // The big-endian fields lie at bytes 4, 8, 12, 20 and 24; the word at 16 is skipped. The
  // compressed data starts where the header's own size says.
  const auto headerSize = reader.Skip(kChunkMagic.size()).Big<uint32_t>();
  const auto compressedSize = reader.Big<uint32_t>();
  const auto distanceToNext = reader.Big<uint32_t>();
  const auto size = reader.Skip(sizeof(uint32_t)).Big<uint32_t>();
  const auto offset = reader.Big<uint32_t>();
  const std::string_view compressed = reader.Seek(headerSize).TakeText(compressedSize);
  // Checked before anything is allocated: the output can reach at most 320 MB, and both sizes fit
  // the int that stb_image takes.
  if (!reader.Ok() || headerSize < kSmallestChunkHeader || compressedSize > INT_MAX || size > kLargestChunk ||
      offset > kLargestChunkOffset)
    return std::nullopt;

  // Only grows, so a chunk placed before an earlier one does not cut that off.
  output.resize(std::max(output.size(), size_t{offset} + size));
  const int inflated =
      stbi_zlib_decode_noheader_buffer(reinterpret_cast<char*>(output.data()) + offset, static_cast<int>(size),
                                       compressed.data(), static_cast<int>(compressedSize));
  // stb_image gives the number of bytes written or -1, so a chunk that inflates to less than its
  // stated size fails too.
  if (inflated != static_cast<int>(size)) return std::nullopt;
  return distanceToNext;
}

// Empty when any chunk is bad.
base::Bytes InflateChunks(base::ByteSpan rest) {
  base::Bytes output;
  while (rest.size() >= kSmallestChunkHeader && StartsChunk(rest)) {
    const std::optional<uint32_t> distance = InflateChunk(rest, output);
    if (!distance) return {};
    // A distance past the end stops the walk like a last chunk does, and what was inflated so far
    // is kept.
    if (*distance == 0 || *distance > rest.size()) break;
    rest = rest.subspan(*distance);
  }
  return output;
}

}  // namespace

bool GameShaders::Load(const std::filesystem::path& gameDataRoot, const Profile& profile) {
  for (const char* name : profile.shader_files)
    LoadFile(platform::FindIgnoringCase(gameDataRoot, platform::ToPath(name)));
  if (profile.shader_reader) LoadArchives(gameDataRoot, profile);
  return !programs_.empty();
}

void GameShaders::LoadFile(const std::filesystem::path& path) {
  const std::string name = platform::ToUtf8(path);
  auto bytes = base::ReadWholeFile(path);
  if (!bytes) {
    rex::LogWarning("[lumabridge] pipeline list: the game's shader file {} is missing", name);
    return;
  }
  if (StartsChunk(*bytes)) {
    *bytes = InflateChunks(*bytes);
    if (bytes->empty()) {
      rex::LogWarning("[lumabridge] pipeline list: {} could not be decompressed", name);
      return;
    }
  }
  rex::LogInfo("[lumabridge] pipeline list: {} shader containers in {}", Scan(*bytes), name);
}

void GameShaders::LoadArchives(const std::filesystem::path& gameDataRoot, const Profile& profile) {
  const size_t programsBefore = programs_.size();
  size_t containers = 0, buffers = 0, totalBytes = 0;
  // Scan copies the words of what it keeps, so a buffer is needed only during the call.
  const auto consume = [&](const uint8_t* bytes, size_t size) {
    ++buffers;
    totalBytes += size;
    containers += Scan({bytes, size});
  };
  profile.shader_reader(gameDataRoot, consume, profile);
  rex::LogInfo(
      "[lumabridge] pipeline list: {} shader containers in {} buffers ({} MB) from the game's archives, {} programs "
      "not found before",
      containers, buffers, totalBytes >> 20, programs_.size() - programsBefore);
}

size_t GameShaders::Scan(base::ByteSpan bytes) {
  size_t containers = 0;
  // Moves on by a single byte even after a hit, so a container is found at any alignment.
  for (; bytes.size() >= kContainerHeaderSize; bytes = bytes.subspan(1)) {
    std::optional<GameProgram> program = ReadContainer(bytes);
    if (!program) continue;
    ++containers;
    // The type is mixed into the key, so equal words used as both shader types give two programs.
    if (!programKeys_.insert(ProgramHash(program->words) ^ static_cast<uint64_t>(program->type)).second) continue;
    programs_.push_back(std::move(*program));
    // Tables built earlier lack the new program, so Find has to build them again.
    tailTables_.clear();
  }
  return containers;
}

std::span<const uint32_t> GameShaders::Find(ShaderType type, uint32_t wordCount, uint64_t tailHash) {
  const auto [entry, isNew] = tailTables_.try_emplace({type, wordCount});
  TailTable& tails = entry->second;
  // The first query for a type and length hashes the tail of each program that is long enough:
  // with 90 words asked for, a program of 120 gives its words 30 to 119. Later queries are one
  // lookup.
  if (isNew) {
    for (const GameProgram& program : programs_) {
      if (program.type != type || program.words.size() < wordCount) continue;
      const auto tail = std::span(program.words).last(wordCount);
      // Does not replace an entry, so the program found first wins among equal tails.
      tails.try_emplace(ProgramHash(tail), tail);
    }
  }
  const auto tail = tails.find(tailHash);
  return tail == tails.end() ? std::span<const uint32_t>{} : tail->second;
}

}  // namespace lumabridge
