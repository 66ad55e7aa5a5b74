/*
 * Builds patches and descriptors as strings, so that tests can write them to disk, zip them or
 * damage chosen bytes first. SamplePatch joins a header to copy and data operations that turn
 * kBase into kResult.
 */
#pragma once

#include <string>

#include "base/bytes.h"
#include "platform/desktop/sha256.h"
#include "tests/support/files.h"
#include "tests/support/zip_writer.h"

// Makes patches and packs, sound or not.
namespace test {

inline const std::string kEnabledHeading =
    "# The mod packs on (the launcher's Mods > Packs): a folder of this one a line, in load order, a later one's file "
    "winning. Read by the game when it starts.\n";
inline const std::string kPreparedHeading =
    "# The files the launcher made from this pack's patches (Mods > Packs). Deleted, they are made again.\n";

// Gives the eight bytes in memory order, zeros included.
inline std::string U64(uint64_t value) { return {reinterpret_cast<const char*>(&value), sizeof value}; }

inline std::string SizeAndDigest(std::string_view contents) {
  platform::Sha256Hasher hasher;
  hasher.Add(base::AsBytes(contents));
  return U64(contents.size()).append(base::AsText(hasher.Finish().value()));
}

inline std::string DeltaHeader(std::string_view base, std::string_view result) {
  return "VSSKDLT1" + SizeAndDigest(base) + SizeAndDigest(result);
}
// The leading '\0' must stay a char: as a string literal it would add nothing.
inline std::string CopyOp(uint64_t offset, uint64_t length) { return '\0' + U64(offset) + U64(length); }
inline std::string DataOp(const std::string& bytes) { return '\1' + U64(bytes.size()) + bytes; }

inline const std::string kBase = "hello world";
inline const std::string kResult = "world, hello";
inline const std::string kResultSha256 =
    "85b8d81142b81ae1f172ccdce3ad83cca8b6a6de44a6b9be7aff82a378012ab4";  // from sha256sum

// Copies "world", adds ", " and copies "hello". The header has the base size at byte 8 and the
// result size at byte 48, which tests overwrite; the whole is 88 + 17 + 11 + 17 = 133 bytes.
inline std::string SamplePatch() { return DeltaHeader(kBase, kResult) + CopyOp(6, 5) + DataOp(", ") + CopyOp(0, 5); }

inline std::string Descriptor(const std::string& id, const std::string& more = "") {
  return "format = 1\ntitle_id = \"5D4E0711\"\nid = \"" + id + "\"\n" + more;
}

}  // namespace test
