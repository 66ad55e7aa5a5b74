// The files of the stand-in's game data folder.
#pragma once

#include <rex/graphics/xenos.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace guest {

// Contents by path relative to the game data root.
using GameFiles = std::map<std::string, base::Bytes>;

struct ArchivedFile {
  std::string folder;
  std::string name;
  base::Bytes contents;
  int32_t inflatedSize = 0;  // not 0 marks the file as compressed
};

struct ArchivePart {
  std::string path;
  std::vector<ArchivedFile> files;
};

inline constexpr char kArkHeaderPath[] = "gen/main_xbox.hdr";

// An ARK header, scrambled with the seed, and its parts.
[[nodiscard]] GameFiles BuildArchives(const std::vector<ArchivePart>& parts, int32_t seed);

// Appends a program (big-endian words) in the form in which the game's files keep their shaders.
void AppendShaderContainer(base::Bytes& file, rex::graphics::xenos::ShaderType type,
                           std::span<const uint32_t> microcode);

// An XEX2 header that holds the title ID and nothing else.
[[nodiscard]] base::Bytes BuildExecutable(uint32_t titleId);

[[nodiscard]] GameFiles BuildGameData();

}  // namespace guest
