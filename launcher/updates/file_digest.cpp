/*
 * Reads a file in pieces of up to 1 MiB, feeds them to a SHA-256 hasher and writes the digest as
 * hexadecimal text.
 */
#include "launcher/updates/file_digest.h"

#include <fmt/format.h>

#include "base/bytes.h"
#include "platform/file.h"

namespace launcher {
namespace {

constexpr size_t kReadSize = size_t{1} << 20;

}  // namespace

std::string HexDigest(const platform::Sha256Digest& digest) { return fmt::format("{:02x}", fmt::join(digest, "")); }

std::string FileDigest(const std::filesystem::path& path) {
  platform::Result<platform::File> file = platform::File::Open(path, platform::File::Mode::Read);
  if (!file) return {};
  platform::Sha256Hasher hasher;
  base::Bytes buffer(kReadSize);
  for (;;) {
    const platform::Result<size_t> count = file->Read(buffer);
    // A read that fails midway gives no digest, rather than that of a part; a count of zero is the
    // end.
    if (!count) return {};
    if (*count == 0) break;
    hasher.Add(base::ByteSpan(buffer).first(*count));
  }
  const std::optional<platform::Sha256Digest> digest = hasher.Finish();
  return digest ? HexDigest(*digest) : "";
}

}  // namespace launcher
