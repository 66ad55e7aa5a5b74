// The file form of a pipeline list.
#include <bit>

#include "base/whole_file.h"
#include "lumabridge/src/tools/pipeline_list/pipeline_list.h"

namespace lumabridge {
namespace {

constexpr std::string_view kMagic = "LBPL";
// The magic and four words take 20 bytes; the rest is filler up to where the records start.
constexpr size_t kHeaderSize = 32;
// Stored in the header, so that a list made with another size of the description is refused.
constexpr uint32_t kDescriptionSize = sizeof(PipelineDescription);
constexpr uint32_t kListVersion = 2;
// Its patches are all of vertex fetches, and have masks of 16 bits.
constexpr uint32_t kFirstListVersion = 1;
// Shares the 16 bits of the instruction's index: ALU instruction 5 is written as 0x8005.
constexpr uint16_t kAluPatchBit = 0x8000;

// Records have a tag but no length, so the order and the widths of the fields have to match
// ReadShader.
void AppendRecord(base::Bytes& bytes, const ListedShader& shader) {
  base::AppendLittle(bytes, RecordTag::Shader);
  AppendShaderType(bytes, shader.type);
  base::AppendLittle(bytes, shader.wordCount);
  base::AppendLittle(bytes, shader.hash);
  base::AppendLittle(bytes, shader.gameKey);
  base::AppendLittle(bytes, static_cast<uint16_t>(shader.patches.size()));
  for (const ShaderPatch& patch : shader.patches) {
    base::AppendLittle<uint16_t>(bytes, patch.instruction | (patch.kind == ShaderPatch::Kind::Alu ? kAluPatchBit : 0));
    base::AppendLittle(bytes, patch.fieldMask);
    // Their number is not written, because the reader gets it from the bits set in the mask.
    for (const uint32_t value : patch.values) base::AppendLittle(bytes, value);
  }
}

ShaderPatch ReadPatch(base::ByteReader& reader, uint32_t version) {
  ShaderPatch patch{.instruction = reader.Little<uint16_t>()};
  if (version == kFirstListVersion) {
    patch.fieldMask = reader.Little<uint16_t>();
  } else {
    // The kind has to be known before the values are read, since it decides which table the mask
    // is counted against.
    if (patch.instruction & kAluPatchBit) patch.kind = ShaderPatch::Kind::Alu;
    patch.instruction &= ~kAluPatchBit;
    patch.fieldMask = reader.Little<uint32_t>();
  }
  // Bits beyond the field table are not counted, which limits the values to one for each field. A
  // mask of 0x13 is followed by three, for fields 0, 1 and 4.
  patch.values.resize(std::popcount(patch.KnownFields()));
  for (uint32_t& value : patch.values) value = reader.Little<uint32_t>();
  return patch;
}

ListedShader ReadShader(base::ByteReader& reader, uint32_t version) {
  // Braced initializers are evaluated from left to right, so these reads follow the order in the
  // file.
  ListedShader shader{.type = ReadShaderType(reader),
                      .wordCount = reader.Little<uint32_t>(),
                      .hash = reader.Little<uint64_t>(),
                      .gameKey = reader.Little<uint64_t>()};
  // The loop below also stops when the reader fails, so a damaged count does not add patches
  // without data.
  const auto patchCount = reader.Little<uint16_t>();
  while (shader.patches.size() < patchCount && reader.Ok()) shader.patches.push_back(ReadPatch(reader, version));
  return shader;
}

// False for a tag that is none.
bool ReadRecord(base::ByteReader& reader, uint32_t version, PipelineList& list) {
  // Gives true even when the record is dropped, so only an unknown tag makes the file count as
  // damaged. Such a tag cannot be skipped, as the length of its record is unknown.
  const auto keep = [&](auto record, auto& kept) {
    if (reader.Ok()) kept.push_back(std::move(record));
    return true;
  };
  switch (reader.Little<RecordTag>()) {
    case RecordTag::Shader: return keep(ReadShader(reader, version), list.shaders);
    case RecordTag::Translation: return keep(ReadTranslation(reader), list.translations);
    case RecordTag::Pipeline: return keep(ReadPipeline(reader), list.pipelines);
    default: return false;
  }
}

}  // namespace

bool WritePipelineList(const PipelineList& list, const std::filesystem::path& path) {
  base::Bytes bytes;
  base::Append(bytes, base::AsBytes(kMagic));
  // ReadPipelineList reads these words in the same order.
  for (const uint32_t word : {kListVersion, kStorageVersion, kDescriptionSize, list.id})
    base::AppendLittle(bytes, word);
  bytes.resize(kHeaderSize);
  for (const ListedShader& shader : list.shaders) AppendRecord(bytes, shader);
  for (const StoredTranslation& translation : list.translations) AppendRecord(bytes, translation);
  for (const StoredPipeline& pipeline : list.pipelines) AppendRecord(bytes, pipeline);
  return static_cast<bool>(base::WriteWholeFile(path, bytes));
}

bool ReadPipelineList(PipelineList& list, const std::filesystem::path& path, std::string& reason) {
  const auto refuse = [&](const char* why) {
    reason = why;
    return false;
  };
  const auto bytes = base::ReadWholeFile(path);
  if (!bytes) return refuse("missing");

  base::ByteReader reader(*bytes);
  if (bytes->size() < kHeaderSize || reader.TakeText(kMagic.size()) != kMagic) return refuse("not a pipeline list");
  const auto version = reader.Little<uint32_t>();
  // Each read takes the next word, so the order of these conditions is the order of the header.
  // Versions 1 and 2 are accepted, while the storage version and the description's size have to
  // match exactly.
  if (version < kFirstListVersion || version > kListVersion || reader.Little<uint32_t>() != kStorageVersion ||
      reader.Little<uint32_t>() != kDescriptionSize) {
    return refuse("made for another Lumabridge version");
  }
  // Not compared with anything here.
  list.id = reader.Little<uint32_t>();
  for (reader.Seek(kHeaderSize); reader.Remaining() != 0;) {
    // The records before the damage stay in the list, so its content counts only when the result
    // is true.
    if (!ReadRecord(reader, version, list)) return refuse("damaged");
  }
  return true;
}

}  // namespace lumabridge
