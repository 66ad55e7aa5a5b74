#pragma once

#include <cstdint>
#include <filesystem>

#include "lumabridge/src/profile.h"

namespace lumabridge {

// Brings the pipeline list beside the executable into the pipeline storage and compiles all of the storage for this
// GPU, so that the game starts with a full driver cache. Other programs can follow it in the progress file.
[[nodiscard]] bool Prepare(const Profile& profile, const std::filesystem::path& gameDataRoot,
                           const std::filesystem::path& cacheRoot, const std::filesystem::path& progressPath);

struct PrepareThreads {
  uint32_t total = 0;
  uint32_t translating = 0;  // The others compile pipelines.

  bool operator==(const PrepareThreads&) const = default;
};

[[nodiscard]] PrepareThreads PrepareThreadsFor(uint32_t hardwareThreads);

}  // namespace lumabridge
