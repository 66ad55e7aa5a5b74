#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <rex/graphics/registers.h>

namespace lumabridge {
class CommandRing;
}

namespace lumabridge::renderer {

class Host;

// Every copy of guest memory to the GPU ends the render pass. So when a draw has to make one, the data of the draws
// queued behind it is copied with it, up to the frame's end (D98).
class UploadAhead {
 public:
  UploadAhead(Host& host, const CommandRing& ring, const rex::graphics::RegisterFile& registers)
      : host_(host), ring_(ring), registers_(registers) {
    FollowFlag();
  }

  // At each frame end.
  void FollowFlag();
  // Before each command: closes the batch once its commands are done.
  void BeginCommand();
  // The draw path's callback.
  void LookAhead();
  // Whether the data of the draw being executed came with the batch.
  [[nodiscard]] bool CoversCurrentDraw() const;

 private:
  void CopyRangeRegisters();
  [[nodiscard]] uint64_t End() const { return start_ + collected_.size(); }

  Host& host_;
  const CommandRing& ring_;
  const rex::graphics::RegisterFile& registers_;
  int32_t mostDraws_ = 0;

  // The queued commands' changes are replayed here. Only the registers that locate a draw's data are kept right.
  std::unique_ptr<rex::graphics::RegisterFile> ahead_;
  std::vector<std::pair<uint32_t, uint32_t>> ranges_;  // Kept for its storage.
  uint64_t start_ = 0;                                 // The ring position of the batch's first command.
  std::vector<bool> collected_;                        // For each of its commands: a draw whose ranges were requested.
};

}  // namespace lumabridge::renderer
