// Single files out of the game's ARK archives, read without the game's help.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "lumabridge/src/profile.h"

namespace sl2 {

// `file` is a folder and a name joined by '/'; a bare name is in the folder ".". Compressed files are refused.
[[nodiscard]] bool ReadArkFile(const std::filesystem::path& gameDataRoot, std::string_view file,
                               std::vector<uint8_t>& bytes);

// Hands the game's shader archive to the consumer, when it can be read.
void ReadProfileShaders(const std::filesystem::path& gameDataRoot, const lumabridge::ShaderFileConsumer& consumer);

}  // namespace sl2
