#pragma once

#include <rex/graphics/xenos.h>

#include <cstdint>
#include <span>

#include "lumabridge/src/executor/stage.h"

namespace lumabridge::renderer {

// Writes a resolve's pixels into guest memory when the game locks its texture to read them (D171). The game's thread
// waits meanwhile, and so does this one for the GPU.
class ReadBackStage : Stage {
 public:
  explicit ReadBackStage(const Stage& shared) : Stage(shared) {}

  void ExecuteReadBack(const Command& command);

 private:
  [[nodiscard]] bool Download(const ResolvedTexture& texture, const rex::graphics::xenos::TextureFetch& fetch,
                              std::span<uint8_t> guest);

  LogQuota formatLog_;
  LogQuota readBackLog_{16};
};

}  // namespace lumabridge::renderer
