#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lumabridge/src/draw/pipelines/stored_records.h"
#include "lumabridge/src/profile.h"

namespace lumabridge {

struct GameProgram {
  ShaderType type{};
  std::vector<uint32_t> words;  // Big-endian, as in the game's file.
};

// The shader programs in the player's game files. A pipeline list refers to them, and so holds none of their code.
class GameShaders {
 public:
  // Indexes the profile's shader files and what its reader finds. False when there is no program at all.
  [[nodiscard]] bool Load(const std::filesystem::path& gameDataRoot, const Profile& profile);
  // Indexes the containers at any byte offset, and gives their number, repeats included.
  size_t Scan(base::ByteSpan bytes);

  // The last `wordCount` words of the first program whose tail has that hash; empty when there is none.
  [[nodiscard]] std::span<const uint32_t> Find(ShaderType type, uint32_t wordCount, uint64_t tailHash);
  // In the order found.
  [[nodiscard]] std::span<const GameProgram> Programs() const { return programs_; }

 private:
  using TailTable = std::unordered_map<uint64_t, std::span<const uint32_t>>;

  void LoadFile(const std::filesystem::path& path);
  void LoadArchives(const std::filesystem::path& gameDataRoot, const Profile& profile);

  std::vector<GameProgram> programs_;
  std::unordered_set<uint64_t> programKeys_;
  std::map<std::pair<ShaderType, uint32_t>, TailTable> tailTables_;  // Built on demand.
};

}  // namespace lumabridge
