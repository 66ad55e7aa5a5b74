#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/sha256.h"

// A binary patch turns one exact game file, its base, into one exact result. Its integers are 64-bit little-endian:
//
//   "VSSKDLT1", the base's size and SHA-256, the result's size and SHA-256
//   then, until the result is whole and the file ends, any of
//     0, offset, length    COPY: appends that range of the base
//     1, length, bytes     DATA: appends the bytes
namespace launcher {

inline constexpr uint64_t kLargestPatchResult = uint64_t{16} << 30;
inline constexpr char kPatchResultTooLarge[] = "the result would be over 16 GiB";

struct PatchHeader {
  uint64_t baseSize = 0;
  platform::Sha256Digest baseSha256{};
  uint64_t resultSize = 0;
  platform::Sha256Digest resultSha256{};
};

// At most one flag is set. A failure without one is neither the game file's fault nor the patch's.
struct PatchResult {
  bool ok = false;
  bool baseMismatch = false;
  bool damaged = false;
  std::string message;       // of a failure
  std::string resultSha256;  // of a success, in hexadecimal
};

// Told, after each block of at most 1 MiB, how many bytes were checked and written so far. False cancels.
using PatchProgress = std::function<bool(uint64_t bytesProcessed)>;

// Nothing for a file that can't be read or is no patch. The sizes are as the file claims them.
[[nodiscard]] std::optional<PatchHeader> ReadPatchHeader(const std::filesystem::path& patch);

// Checks the base, then writes the result beside the target and moves it over that once it is checked too. A failure
// leaves the target as it was, and no other file.
[[nodiscard]] PatchResult ApplyPatch(const std::filesystem::path& base, const std::filesystem::path& patch,
                                     const std::filesystem::path& target, const PatchProgress& progress);

// The name is one that ApplyPatch gives its output, such as "a.mid.part4812": a killed launcher leaves these behind.
[[nodiscard]] bool IsPartialOutput(std::string_view name);

// For sums of sizes that patches claim.
[[nodiscard]] constexpr uint64_t AddSizes(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

}  // namespace launcher
