#pragma once

#include <Diligent/texture.h>
#include <rex/cvar.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"

REX_DECLARE_FLAG(bool, lumabridge_texture_log);
REX_DECLARE_FLAG(bool, lumabridge_texture_dump);

namespace lumabridge {

// The player's images that stand in for the game's textures, each named by the hash of a texture's base level (D176).
// They are decoded on a thread of their own, for which destruction waits; the rest is for the thread that executes
// commands.
class TextureReplacements {
 public:
  // Searches the folder that lumabridge_texture_replacements names; true when it has images to decode.
  bool Initialize(Diligent::IRenderDevice* device);
  // Makes textures of the images decoded since the last call.
  void BeginFrame();
  // Null while there is none. The view lives as long as this object.
  [[nodiscard]] Diligent::ITextureView* Find(uint64_t hash);

  struct Decoded {
    uint64_t hash = 0;
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<base::Bytes> levels;  // RGBA, down to 1x1.
  };

  // Why a file gave no image: the reason that the log shows (the decoder's words, or a size that the bytes cannot
  // hold), or the size of a picture too large, which the log leaves out. Both are told from the header, before the
  // picture is decoded; either may be empty.
  struct Refusal {
    std::string decoder;
    std::string size;
  };

  // The pixels of an image file, without its hash and name; nothing for a file that is no image or is too large.
  [[nodiscard]] static std::optional<Decoded> Decode(base::ByteSpan file, Refusal& refusal);

 private:
  struct Found {
    uint64_t hash = 0;
    std::filesystem::path path;
  };

  struct Entry {
    std::string name;
    Diligent::RefCntAutoPtr<Diligent::ITexture> texture;
    bool drawnLogged = false;
  };

  [[nodiscard]] static std::vector<Found> FindImages(const std::filesystem::path& folder);
  [[nodiscard]] static std::optional<Decoded> DecodeImage(const Found& image);
  void DecodeFolder(const std::vector<Found>& images);
  [[nodiscard]] Diligent::RefCntAutoPtr<Diligent::ITexture> Make(const Decoded& image) const;

  Diligent::IRenderDevice* device_ = nullptr;
  std::unordered_map<uint64_t, Entry> entries_;

  std::mutex readyMutex_;
  std::vector<Decoded> ready_;
  std::atomic<bool> anyReady_ = false;
  std::jthread decodeThread_;  // Last, so that it ends before what it uses.
};

}  // namespace lumabridge
