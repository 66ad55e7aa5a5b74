/*
 * Keeps a file of records that grows by appending: a fixed header, then tagged records one after
 * another. Open reads the whole records, remembers their keys and rewrites the file if its header
 * or its end is not as expected. The Add methods use those keys to queue just what is new, and
 * Flush writes the queue in one go. All of this depends on `enabled_`, which Open sets and a
 * failed Flush clears. ReadStoredPipelines uses the same parser without touching the file.
 */
#include "lumabridge/src/draw/pipelines/storage.h"

#include <rex/logging.h>

#include <optional>

#include "base/whole_file.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace lumabridge {
namespace {

constexpr std::string_view kMagic = "LBPS";
// Pipeline records hold the description's raw bytes, so a file written with another size of it
// cannot be read and is rejected by its header.
constexpr uint32_t kDescriptionSize = sizeof(PipelineDescription);

// 16 bytes: 4 of magic, then the version, the description size and a zero word that ReadHeader
// skips.
base::Bytes Header() {
  base::Bytes header;
  base::Append(header, base::AsBytes(kMagic));
  for (const uint32_t word : {kStorageVersion, kDescriptionSize, 0u}) base::AppendLittle(header, word);
  return header;
}

bool ReadHeader(base::ByteReader& reader) {
  return reader.TakeText(kMagic.size()) == kMagic && reader.Little<uint32_t>() == kStorageVersion &&
         reader.Little<uint32_t>() == kDescriptionSize && reader.Skip(sizeof(uint32_t)).Ok();
}

// The fields must be read in the order in which AddShader writes them: type, word count, hash,
// words.
StoredShader ReadShader(base::ByteReader& reader) {
  const ShaderType type = ReadShaderType(reader);
  // Held in 64 bits, so that the multiplication by 4 cannot wrap for a large count from a damaged
  // file.
  const uint64_t wordCount = reader.Little<uint32_t>();
  return {
      .type = type, .hash = reader.Little<uint64_t>(), .microcode = ToWords(reader.Take(wordCount * sizeof(uint32_t)))};
}

bool ReadRecord(base::ByteReader& reader, StoredRecords& records) {
  const auto keep = [&](auto record, auto& kept) {
    // Tested after all fields are read, so a record that runs past the end of the data is not
    // kept.
    if (reader.Ok()) kept.push_back(std::move(record));
    return reader.Ok();
  };
  switch (reader.Little<RecordTag>()) {
    case RecordTag::Shader: return keep(ReadShader(reader), records.shaders);
    case RecordTag::Translation: return keep(ReadTranslation(reader), records.translations);
    case RecordTag::Pipeline: return keep(ReadPipeline(reader), records.pipelines);
    // An unknown tag ends the reading, since without a known layout the start of the next record
    // cannot be found.
    default: return false;
  }
}

// Gives the length of the header and the whole records after it; nothing when the header is not this version's.
std::optional<size_t> Parse(base::ByteSpan bytes, StoredRecords& records) {
  base::ByteReader reader(bytes);
  if (!ReadHeader(reader)) return std::nullopt;
  // Moves on only after a whole record. If the last whole record ends at byte 100 and the file
  // stops at 120 inside the next, the result is 100.
  size_t end = reader.Position();
  while (ReadRecord(reader, records)) end = reader.Position();
  return end;
}

template <typename Record>
void Adopt(std::vector<Record>& read, std::unordered_set<uint64_t>& keys, std::vector<Record>& callers) {
  for (Record& record : read) {
    // The key is taken before the record is moved from. With it in the set, the same record will
    // not be queued again in this run.
    keys.insert(record.Key());
    callers.push_back(std::move(record));
  }
}

// Rewrites the file with a fresh header and whatever whole records it had. An empty span, from a
// missing or empty file, gives a new file and no message.
bool Repair(const std::filesystem::path& path, base::ByteSpan bytes, std::optional<size_t> wholeLength) {
  if (!bytes.empty()) {
    rex::LogInfo("[lumabridge] pipeline storage {}: {}", platform::ToUtf8(path),
                 wholeLength ? "a record cut short at the end, dropped" : "another version, started again");
  }
  base::Bytes repaired = Header();
  // The old header is left out because a new one is already there. With a whole length of 100,
  // bytes 16 to 99 are copied. Parse never gives less than the header's length, so the subspan is
  // in range.
  if (wholeLength) base::Append(repaired, bytes.first(*wholeLength).subspan(repaired.size()));
  return static_cast<bool>(base::WriteWholeFile(path, repaired));
}

bool AppendToFile(const std::filesystem::path& path, base::ByteSpan bytes) {
  auto file = platform::File::Open(path, platform::File::Mode::Append);
  return file && file->Write(bytes) && file->Close();
}

}  // namespace

std::filesystem::path StorageBase(const std::filesystem::path& cacheRoot, uint32_t titleId) {
  // The title is written as eight hexadecimal digits: 0x1234 gives 00001234, to which the suffixes
  // are appended.
  return cacheRoot / "lumabridge" / fmt::format("{:08X}", titleId);
}

bool PipelineStorage::Open(const std::filesystem::path& path, StoredRecords& records) {
  path_ = path;
  // A folder that could not be made shows when the file is written.
  (void)platform::CreateFolders(path.parent_path());

  // A file that exists but cannot be read now may hold hours of play, so it is not started again.
  auto contents = base::ReadWholeFile(path);
  if (!contents && !contents.GetStatus().NotFound()) {
    rex::LogWarning("[lumabridge] pipeline storage: cannot read {}", platform::ToUtf8(path));
    return false;
  }
  // A missing file becomes empty contents, which Parse rejects for want of a header, so Repair
  // creates it.
  const base::Bytes bytes = std::move(contents).ValueOr({});
  StoredRecords read;
  const std::optional<size_t> wholeLength = Parse(bytes, read);
  Adopt(read.shaders, shaderKeys_, records.shaders);
  Adopt(read.translations, translationKeys_, records.translations);
  Adopt(read.pipelines, pipelineKeys_, records.pipelines);
  // Equal lengths mean that the file ends exactly after a whole record, or after the header, and
  // it is left alone. An empty optional equals no length.
  enabled_ = wholeLength == bytes.size() || Repair(path, bytes, wholeLength);
  if (!enabled_) rex::LogWarning("[lumabridge] pipeline storage: cannot write {}", platform::ToUtf8(path));
  return enabled_;
}

void PipelineStorage::AddShader(ShaderType type, uint64_t hash, std::span<const uint32_t> microcode) {
  // The key is inserted when the record is queued, not when it is written, so a second call before
  // the flush adds nothing. While storing is off, no keys are gathered.
  if (!enabled_ || !shaderKeys_.insert(ShaderKey(type, hash)).second) return;
  base::AppendLittle(pending_, RecordTag::Shader);
  AppendShaderType(pending_, type);
  base::AppendLittle(pending_, static_cast<uint32_t>(microcode.size()));
  base::AppendLittle(pending_, hash);
  for (const uint32_t word : microcode) base::AppendLittle(pending_, word);
}

void PipelineStorage::AddTranslation(const StoredTranslation& translation) {
  if (enabled_ && translationKeys_.insert(translation.Key()).second) AppendRecord(pending_, translation);
}

void PipelineStorage::AddPipeline(const StoredPipeline& pipeline) {
  if (enabled_ && pipelineKeys_.insert(pipeline.Key()).second) AppendRecord(pending_, pipeline);
}

bool PipelineStorage::Flush() {
  if (!pending_.empty() && !AppendToFile(path_, pending_)) {
    rex::LogWarning("[lumabridge] pipeline storage: cannot append to {}; not stored any more", platform::ToUtf8(path_));
    // The Add methods now queue nothing, so there are no more writes or warnings. If part of the
    // data reached the file, the next Open cuts the broken record off.
    enabled_ = false;
  }
  pending_.clear();
  return enabled_;
}

bool ReadStoredPipelines(const std::filesystem::path& path, StoredRecords& records) {
  const auto bytes = base::ReadWholeFile(path);
  // A file cut short still counts as read, with its whole records. A valid header with no records
  // does too.
  return bytes && Parse(*bytes, records);
}

}  // namespace lumabridge
