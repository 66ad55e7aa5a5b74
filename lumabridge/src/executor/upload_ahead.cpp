/*
 * Gathers the guest memory ranges that queued draws will read and requests them in one go, so that
 * those draws find their data already copied. LookAhead builds a batch that starts at the command
 * behind the executing one, CoversCurrentDraw answers from it while the ring's position lies
 * inside, and BeginCommand closes it once the position has passed its last command. Ring positions
 * tie the three together, so collected_ needs one entry per command, draw or not.
 */
#include "lumabridge/src/executor/upload_ahead.h"

#include <algorithm>

#include "lumabridge/src/capture/command_ring.h"
#include "lumabridge/src/capture/register_delta.h"
#include "lumabridge/src/draw/draw_path.h"
#include "lumabridge/src/executor/host.h"
#include "lumabridge/src/flags.h"

namespace lumabridge::renderer {
namespace {

namespace reg = rex::graphics::reg;

bool EndsFrame(const Command& command) {
  return command.kind == CommandKind::Present || command.kind == CommandKind::FrameEnd;
}

}  // namespace

void UploadAhead::FollowFlag() { mostDraws_ = REX_FLAG(lumabridge_upload_ahead); }

void UploadAhead::BeginCommand() {
  // Before the first batch End() is 0, so this runs then for every command, and not just once
  // after a batch.
  if (host_.drawPath && ring_.ExecutingPosition() >= End()) host_.drawPath->EndRangeBatch();
}

bool UploadAhead::CoversCurrentDraw() const {
  const uint64_t position = ring_.ExecutingPosition();
  // With start_ 101 and three entries, positions 101 to 103 are inside. The first test also keeps
  // the unsigned subtraction from wrapping.
  return position >= start_ && position < End() && collected_[position - start_];
}

void UploadAhead::LookAhead() {
  const uint64_t next = ring_.ExecutingPosition() + 1;
  // The batch still covers the next command while next is below End(), so nothing is collected
  // twice.
  if (mostDraws_ <= 0 || next < End() || !ring_.Executing(1)) return;

  const PassScope pass(host_.passTimer, PassKind::Uploads);
  CopyRangeRegisters();
  ranges_.clear();
  collected_.clear();
  start_ = next;
  int32_t draws = 0;
  while (draws < mostDraws_) {
    const Command* command = ring_.Executing(collected_.size() + 1);
    if (!command || EndsFrame(*command)) break;
    // Changes carried by commands that are not draws count too, since a later draw's ranges may
    // depend on them.
    ApplyRegisterDeltas(command->delta, ahead_->values.data());
    const bool isDraw = command->kind == CommandKind::Draw && command->vs;
    // A command that is not a draw stores false, which keeps the indices in step with the ring.
    collected_.push_back(isDraw && host_.drawPath->CollectDrawRanges(*command->vs, *ahead_, ranges_));
    draws += isDraw;
  }
  host_.drawPath->RequestRanges(ranges_, draws);
}

void UploadAhead::CopyRangeRegisters() {
  if (!ahead_) ahead_ = std::make_unique<rex::graphics::RegisterFile>();
  std::copy_n(&registers_.values[reg::SHADER_CONSTANT_FETCH_00_0], reg::kFetchConstantWords,
              &ahead_->values[reg::SHADER_CONSTANT_FETCH_00_0]);
  for (const reg::Register number : {reg::VGT_DMA_BASE, reg::VGT_DRAW_INITIATOR})
    (*ahead_)[number] = registers_[number];
}

}  // namespace lumabridge::renderer
