/*
 * Opens a zip archive held in memory and unpacks single entries from it. Open finds the end
 * record, walks the central directory that it points to and lists the entries; ReadEntry goes
 * through an entry's local header to its data, unpacks it and checks the CRC. Sizes, method and
 * CRC are taken from the central directory, and the local header only tells where the data starts.
 * An entry is an offset into data_, so it has to be used with the archive that listed it.
 */
#include "launcher/updates/zip_archive.h"

#include <stb_image.h>

#include <algorithm>
#include <optional>

#include "base/byte_reader.h"
#include "base/crc32.h"
#include "platform/file.h"

namespace launcher {
namespace {

using base::ByteReader;

constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kLongestComment = 0xFFFF;

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kEncryptedFlag = 1;

// A field that holds its largest value has its real one in a ZIP64 record.
constexpr uint16_t kZip64Count = 0xFFFF;
constexpr uint32_t kZip64Value = 0xFFFFFFFF;
constexpr uint64_t kArchiveSizeLimit = uint64_t{1} << 32;
constexpr uint64_t kEntrySizeLimit = uint64_t{1} << 31;

// Deflate never shrinks its input by more than 1032 to 1; short streams, mostly headers, get an allowance.
constexpr uint64_t kDeflateLargestRatio = 1032;
constexpr uint64_t kDeflateAllowance = 1024;

// Returns false, so that a caller can set the error and fail in one statement.
bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

std::optional<size_t> FindEndRecord(base::ByteSpan data) {
  if (data.size() < kEndRecordSize) return std::nullopt;
  const size_t last = data.size() - kEndRecordSize;
  // The record ends the file except for a comment of up to 65535 bytes, so the search runs
  // backwards. In a file of 100 bytes it starts at 78, and with a comment of 10 bytes it succeeds
  // at 68.
  for (size_t comment = 0; comment <= std::min(last, kLongestComment); ++comment) {
    if (base::LoadLittle<uint32_t>(&data[last - comment]) == kEndRecordSignature) return last - comment;
  }
  return std::nullopt;
}

struct CentralHeader {
  ZipEntry entry;
  uint16_t flags = 0;
  size_t trailingBytes = 0;  // its extra field and comment

  bool Supported() const {
    return !(flags & kEncryptedFlag) && entry.compressedSize != kZip64Value && entry.size != kZip64Value &&
           entry.localHeaderOffset != kZip64Value;
  }
};

std::optional<CentralHeader> ReadCentralHeader(ByteReader& reader) {
  // Each read moves the reader on, so the order of these statements is the layout of the header.
  if (reader.Little<uint32_t>() != kCentralHeaderSignature) return std::nullopt;
  CentralHeader header;
  ZipEntry& entry = header.entry;
  header.flags = reader.Skip(4).Little<uint16_t>();  // after the two versions
  entry.method = reader.Little<uint16_t>();
  entry.crc32 = reader.Skip(4).Little<uint32_t>();  // after the time and date
  entry.compressedSize = reader.Little<uint32_t>();
  entry.size = reader.Little<uint32_t>();
  const size_t nameLength = reader.Little<uint16_t>();
  header.trailingBytes = reader.Little<uint16_t>();
  header.trailingBytes += reader.Little<uint16_t>();
  entry.localHeaderOffset = reader.Skip(8).Little<uint32_t>();  // after the disk number and the attributes
  entry.name = reader.TakeText(nameLength);
  std::ranges::replace(entry.name, '\\', '/');
  // Running out of data is asked about once, here; until then the values above may be meaningless.
  return reader.Ok() ? std::optional(std::move(header)) : std::nullopt;
}

std::optional<base::ByteSpan> FindEntryData(base::ByteSpan archive, const ZipEntry& entry) {
  constexpr size_t kFieldsBeforeLengths = 22;
  ByteReader reader(archive);
  if (reader.Seek(entry.localHeaderOffset).Little<uint32_t>() != kLocalHeaderSignature) return std::nullopt;
  // The local name and extra field can differ in length from those in the central directory, so
  // the start of the data has to be worked out from this header.
  const size_t nameLength = reader.Skip(kFieldsBeforeLengths).Little<uint16_t>();
  const size_t extraLength = reader.Little<uint16_t>();
  const base::ByteSpan data = reader.Skip(nameLength + extraLength).Take(entry.compressedSize);
  return reader.Ok() ? std::optional(data) : std::nullopt;
}

// Bounds what an entry can make us allocate.
bool SizesArePlausible(const ZipEntry& entry) {
  // Sizes below 2^31 also keep Inflate's casts to int in range.
  if (entry.compressedSize >= kEntrySizeLimit || entry.size >= kEntrySizeLimit) return false;
  if (entry.method == kStored) return entry.compressedSize == entry.size;
  // Ten deflated bytes may claim at most 10 * 1032 + 1024 = 11344. Other methods pass here and are
  // refused by ReadEntry.
  return entry.method != kDeflated || entry.size <= entry.compressedSize * kDeflateLargestRatio + kDeflateAllowance;
}

bool Inflate(base::ByteSpan deflated, base::Bytes& contents) {
  char scratch;
  // An empty vector may have a null data(), so the decoder gets one spare byte to point at; the
  // result must still be 0.
  char* output = contents.empty() ? &scratch : reinterpret_cast<char*>(contents.data());
  const int size = static_cast<int>(contents.size());
  // A failed decode returns -1 and a short one fewer bytes, so neither equals the size.
  return stbi_zlib_decode_noheader_buffer(output, std::max(size, 1), reinterpret_cast<const char*>(deflated.data()),
                                          static_cast<int>(deflated.size())) == size;
}

}  // namespace

// The old archive is dropped before anything can fail.
bool ZipArchive::Open(const std::filesystem::path& path, std::string& error) {
  *this = {};
  platform::Result<platform::File> file = platform::File::Open(path, platform::File::Mode::Read);
  // A failed open and a failed size query end up in the same check.
  const platform::Result<uint64_t> size = file ? file->Size() : file.GetStatus();
  if (!size) return Fail(error, "cannot open the archive");
  // Checked before the allocation below, which takes the file's whole size.
  if (*size >= kArchiveSizeLimit) return Fail(error, "unsupported zip archive (over 4 GB, ZIP64)");
  base::Bytes data(*size);
  if (const auto count = file->Read(data); !count || *count != *size) return Fail(error, "cannot read the archive");
  return Open(std::move(data), error);
}

bool ZipArchive::Open(base::Bytes data, std::string& error) {
  data_ = std::move(data);
  entries_.clear();
  const std::optional<size_t> end = FindEndRecord(data_);
  if (!end) return Fail(error, "not a zip archive");

  constexpr size_t kEntryCountOffset = 10;
  ByteReader record(data_);
  const auto count = record.Seek(*end + kEntryCountOffset).Little<uint16_t>();
  const uint64_t directorySize = record.Little<uint32_t>();
  const uint64_t directoryOffset = record.Little<uint32_t>();
  // The sum is made in 64 bits, so two large 32-bit values cannot wrap around and pass.
  if (count == kZip64Count || directoryOffset == kZip64Value || directoryOffset + directorySize > *end) {
    return Fail(error, "unsupported zip archive (ZIP64)");
  }

  // The reader ends where the end record begins, so no header can be read out of that record.
  ByteReader directory(base::ByteSpan(data_).first(*end));
  directory.Seek(directoryOffset);
  while (entries_.size() < count) {
    std::optional<CentralHeader> header = ReadCentralHeader(directory);
    if (!header) return Fail(error, "damaged zip archive");
    if (!header->Supported()) return Fail(error, "unsupported zip entry (encrypted or ZIP64): " + header->entry.name);
    entries_.push_back(std::move(header->entry));
    // Moving the entry out left trailingBytes intact; skipping them leads to the next header.
    directory.Skip(header->trailingBytes);
  }
  return true;
}

bool ZipArchive::ReadEntry(const ZipEntry& entry, base::Bytes& contents, std::string& error) const {
  const std::optional<base::ByteSpan> data = FindEntryData(data_, entry);
  if (!data || !SizesArePlausible(entry)) return Fail(error, "damaged zip archive: " + entry.name);
  if (entry.method == kStored) {
    contents.assign(data->begin(), data->end());
  } else if (entry.method == kDeflated) {
    // Inflate takes the expected size from the vector, so the resize has to come first, and the
    // size check before it.
    contents.resize(entry.size);
    if (!Inflate(*data, contents)) return Fail(error, "damaged zip archive: " + entry.name);
  } else {
    return Fail(error, "unsupported compression in " + entry.name);
  }
  return base::Crc32(contents) == entry.crc32 || Fail(error, "damaged zip archive (CRC): " + entry.name);
}

}  // namespace launcher
