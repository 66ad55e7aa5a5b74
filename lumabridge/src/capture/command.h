#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumabridge/src/capture/d3d_calls.h"
#include "lumabridge/src/capture/program_store.h"
#include "lumabridge/src/resources/surface_description.h"

namespace lumabridge {

enum class CommandKind : uint8_t {
  None = 0,
  Draw = 1,
  Clear = 2,
  Resolve = 3,
  BeginTiling = 4,
  EndTiling = 5,  // With a destination it is filled like a resolve, `args` included.
  Query = 6,
  Present = 7,
  FrameEnd = 8,
  ReadBack = 12,
};

// Vertices or indices that a draw kept in the command buffer, which the game will overwrite.
struct CommandCopy {
  uint32_t guestAddress = 0;
  uint32_t offset = 0;  // In Command::data.
  uint32_t length = 0;

  bool operator==(const CommandCopy&) const = default;
};

// In guest pixels; x2 and y2 are exclusive.
struct GuestRect {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;

  bool operator==(const GuestRect&) const = default;
};

struct GuestPoint {
  int32_t x = 0;
  int32_t y = 0;

  bool operator==(const GuestPoint&) const = default;
};

// The part of a Command that is plain values. What its kind does not fill is zero.
struct CommandValues {
  static constexpr size_t kDepthSurface = d3d::kColorTargetCount;  // In `surfaces`, after the colour targets.
  static constexpr size_t kTileWidth = 0;                          // In a begin-tiling command's `args`.
  static constexpr size_t kTileHeight = 1;

  CommandKind kind = CommandKind::None;
  D3DCall call{};        // Draws.
  CallArguments args{};  // r3 to r10; namespace `arg` names them.
  double z = 0;          // f1: the depth that a clear or a resolve clears to.
  // A resolve's source is the first, even when it is the depth surface.
  std::array<SurfaceDescription, kDepthSurface + 1> surfaces{};

  // Draws. The programs belong to the state tracker; either may be none.
  const CapturedProgram* vs = nullptr;
  const CapturedProgram* ps = nullptr;
  std::array<CommandCopy, 2> copies{};
  uint32_t copyCount = 0;

  bool hasColor = false;
  bool hasRect = false;
  bool hasFetch = false;
  bool hasSourceRect = false;
  bool hasDestPoint = false;
  bool sceneResolve = false;  // Made from the call site that the profile names as the scene's resolve.
  bool tilingFlag = false;    // A clear: BeginTiling issued it itself. An end of tiling: it has a destination.

  std::array<uint32_t, 4> color{};  // The bits of the clear colour's floats.
  GuestRect rect;                   // Clears.
  std::array<uint32_t, 6> fetch{};  // The resolve's destination, the front buffer or the locked texture.

  // Resolves.
  GuestRect sourceRect;
  GuestPoint destPoint;
  uint32_t copyDestInfo = 0;  // RB_COPY_DEST_INFO.
  uint32_t depthClear = 0;    // The stencil value of RB_DEPTH_CLEAR.
  uint32_t callSite = 0;      // The call's guest return address,
  uint32_t callerSite = 0;    // and the one a frame further up when the profile needs it.

  // Begin tiling.
  uint32_t tileCount = 0;
  std::array<uint32_t, 2> tileExtent{};  // The largest x2 and y2.

  uint32_t address = 0;  // A query: where its sample count goes. A read-back: the texture's page key.

  // Frame ends.
  uint32_t frame = 0;
  uint32_t commandsInFrame = 0;  // This one included.

  uint64_t presentSequence = 0;  // With frames shown at the game's swaps: the swap count at which this one is due.
};

// One slot of the command ring: all that its execution needs of the game's memory, as it was at the call.
struct Command : CommandValues {
  // Draws and presents: the register changes since the previous one, for ApplyRegisterDeltas.
  std::vector<uint32_t> delta;
  std::vector<uint8_t> data;  // The bytes of the copies.

  // Keeps the buffers' storage.
  void Reset() {
    static_cast<CommandValues&>(*this) = {};
    delta.clear();
    data.clear();
  }
};

}  // namespace lumabridge
