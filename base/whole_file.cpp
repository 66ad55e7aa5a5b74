/*
 * Reads a file in one go into a container of its size, and writes one so that its bytes are synced
 * before anything relies on them. Replacing a file is a durable write to a temporary name followed
 * by a move. Each function stops at the first step that fails and returns that step's status.
 */
#include "base/whole_file.h"

#include <tuple>

#include "platform/file.h"
#include "platform/file_system.h"

namespace base {
namespace {

using platform::File;
using platform::Result;
using platform::Status;

template <typename Container>
Result<Container> ReadAll(const std::filesystem::path& path) {
  Result<File> file = File::Open(path, File::Mode::Read);
  if (!file) return file.GetStatus();
  const Result<uint64_t> size = file->Size();
  if (!size) return size.GetStatus();
  Container contents(*size, 0);
  const Result<size_t> count = file->Read({reinterpret_cast<uint8_t*>(contents.data()), contents.size()});
  if (!count) return count.GetStatus();
  // Drops the zeros left at the end when the read gave fewer bytes than the size promised.
  contents.resize(*count);
  return contents;
}

}  // namespace

Result<Bytes> ReadWholeFile(const std::filesystem::path& path) { return ReadAll<Bytes>(path); }

Result<std::string> ReadWholeText(const std::filesystem::path& path) { return ReadAll<std::string>(path); }

Status WriteDurably(const std::filesystem::path& path, ByteSpan bytes) {
  Result<File> file = File::Open(path, File::Mode::Create);
  if (!file) return file.GetStatus();
  Status status = file->Write(bytes);
  if (status) status = file->Sync();
  return status ? file->Close() : status;
}

Status WriteWholeFile(const std::filesystem::path& path, ByteSpan bytes) {
  const std::filesystem::path temporary = platform::WithSuffix(path, ".tmp");
  Status status = WriteDurably(temporary, bytes);
  // Moving only after the sync keeps the real name from ever standing for half-written contents.
  if (status) status = platform::Move(temporary, path, {.replace = true, .writeThrough = true});
  // The removal's own result is dropped, so the caller learns of the failure that came first.
  if (!status) std::ignore = platform::Remove(temporary);
  return status;
}

}  // namespace base
