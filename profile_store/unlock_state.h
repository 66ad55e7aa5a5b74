#pragma once

#include <map>
#include <optional>

#include "profile_store/profiles.h"

namespace profile_store {

// The unlock time by achievement ID, as a Windows FILETIME; 0 is unlocked at a time that was not recorded.
using UnlockState = std::map<uint32_t, int64_t>;

std::filesystem::path ProfileUnlockFile(const PlayerProfile& profile, uint32_t titleId);

// Empty for a missing or malformed file; nothing for one that can't be read.
std::optional<UnlockState> ParseUnlockState(const std::filesystem::path& file);
// For showing: a file that can't be read is empty too.
UnlockState LoadUnlockState(const std::filesystem::path& file);

// Adds the other state's achievements; for those in both, the earliest known time wins.
void MergeUnlockState(UnlockState& state, const UnlockState& other);

// The file as the game's runtime writes it.
std::string FormatUnlockState(const UnlockState& state);

}  // namespace profile_store
