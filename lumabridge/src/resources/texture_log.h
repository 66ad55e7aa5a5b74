#pragma once

#include <rex/graphics/texture_cache.h>

#include <cstdint>
#include <unordered_set>

namespace lumabridge {

// Tells the makers of replacement images which textures the game has, and by which hashes (D176): a log line with
// lumabridge_texture_log, and a DDS file in "texture_dump" beside the executable with lumabridge_texture_dump.
class TextureLog {
 public:
  // Takes the two flags as they are now.
  TextureLog();

  // Reports each hash once. `baseBytes` is the guest's base level, of the layout's whole extent.
  void LogAndDumpTexture(const rex::graphics::TextureKey& key, const rex::graphics::TextureLayout& layout,
                         const uint8_t* baseBytes, uint64_t hash);

 private:
  const bool log_;
  const bool dump_;
  std::unordered_set<uint64_t> seen_;
};

}  // namespace lumabridge
