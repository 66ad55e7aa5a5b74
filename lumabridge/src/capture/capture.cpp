/*
 * Turns the guest's tracked D3D calls into commands in a ring, from which the renderer's thread
 * takes them. On entering a call, CaptureCall remembers the outermost one in pending_ and queues
 * clears and BeginTiling at once; when the call is done, OnCallDone builds draws, resolves,
 * queries and presents from its result and packets. The gate functions and ReadBackLock make
 * others wait until the ring has been worked off far enough. StartCapture has to run first, since
 * only QueueFrameEnd checks whether the capture exists.
 */
#include "lumabridge/src/capture/capture.h"

#include <rex/graphics/registers.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>

#include "lumabridge/src/capture/command_ring.h"
#include "lumabridge/src/capture/guest_access.h"
#include "lumabridge/src/capture/guest_call.h"
#include "lumabridge/src/flags.h"

namespace lumabridge::renderer {
namespace {

namespace reg = rex::graphics::reg;
namespace xenos = rex::graphics::xenos;

constexpr uint32_t kMaxInlineVertexBytes = 1 << 20;
// Bounds the loop over a tile count that comes from the guest.
constexpr uint32_t kMaxMeasuredTiles = 32;
// Coordinates clamped to 0..8192 cannot overflow when they are subtracted.
constexpr int32_t kMaxTileCoordinate = 8192;

// A slot of the ring being filled. It is submitted when the handle goes, so that the ring never skips a position.
class CommandHandle {
 public:
  CommandHandle(CommandRing& ring, CommandKind kind) : ring_(ring), command_(ring.Acquire()) { command_.kind = kind; }
  // Draws come in crowds, so each can leave waking the renderer's thread to the next command.
  ~CommandHandle() { ring_.Submit(/*immediate=*/command_.kind != CommandKind::Draw); }
  // A copy would submit the same slot a second time.
  CommandHandle(const CommandHandle&) = delete;
  CommandHandle& operator=(const CommandHandle&) = delete;

  Command& operator*() const { return command_; }
  Command* operator->() const { return &command_; }

 private:
  CommandRing& ring_;
  Command& command_;
};

GuestRect ReadRect(const uint8_t* base, uint32_t address) {
  const auto [x1, y1, x2, y2] = LoadGuestArray<4, int32_t>(base, address);
  return {x1, y1, x2, y2};
}

void ReadClearColor(Command& command, const uint8_t* base, uint32_t address) {
  // A null address means that no colour was given, and `color` is then left alone.
  command.hasColor = address != 0;
  if (command.hasColor) command.color = LoadGuestArray<4>(base, address);
}

// QueueResolve stores this key and ReadBack looks it up, so both have to form it in the same way.
uint32_t BasePageKey(const xenos::TextureFetchWords& fetch) {
  return PageKey(xenos::TextureFetch::FromWords(fetch).BaseAddress());
}

// Data that would run past the end of physical memory is not copied.
void AddCopy(Command& command, const uint8_t* base, uint32_t gpuAddress, uint32_t length) {
  if (length == 0 || length > PhysicalBytesFrom(gpuAddress)) return;
  const uint8_t* bytes = rex::GuestPointer(base, InPhysicalView(gpuAddress));
  // Taken before the insert, which moves the end. An offset stays right when a later copy makes
  // the vector reallocate: after 96 bytes of vertices at offset 0, the indices start at 96.
  const auto offset = static_cast<uint32_t>(command.data.size());
  command.data.insert(command.data.end(), bytes, bytes + length);
  // The two functions below are the callers and add at most one copy each, so a draw has no more
  // than two.
  command.copies[command.copyCount++] = {gpuAddress, offset, length};
}

// Inline vertices are fetched through the last vertex fetch constant.
void CopyInlineVertices(Command& command, const StateTracker& tracker, const uint8_t* base) {
  const auto first = tracker.FindWrite(reg::SHADER_CONSTANT_FETCH_31_4);
  const auto second = tracker.FindWrite(reg::SHADER_CONSTANT_FETCH_31_5);
  // The constant can be decoded only if writes of both its words are known.
  if (!first || !second) return;
  const auto fetch = xenos::VertexFetch::FromWords({*first, *second});
  // A larger size is not cut down; the draw then goes without the copy.
  if (fetch.type == xenos::FetchType::Vertex && fetch.SizeBytes() <= kMaxInlineVertexBytes) {
    AddCopy(command, base, fetch.Address(), fetch.SizeBytes());
  }
}

void CopyInlineIndices(Command& command, const StateTracker& tracker, const uint8_t* base) {
  const auto word = tracker.FindWrite(reg::VGT_DRAW_INITIATOR);
  const auto address = tracker.FindWrite(reg::VGT_DMA_BASE);
  if (!word || !address) return;
  const auto initiator = reg::FromWord<reg::DrawInitiator>(*word);
  // Other index sources have no index memory to copy.
  if (initiator.indexSource == xenos::IndexSource::Memory) {
    // Six indices of 2 bytes make 12 bytes.
    AddCopy(command, base, *address, initiator.indexCount * xenos::IndexBytes(initiator.indexFormat));
  }
}

// Everything but the resolve destinations belongs to the tracked calls, which never overlap.
class CommandCapture {
 public:
  explicit CommandCapture(const CaptureSetup& setup);

  [[nodiscard]] const CaptureSetup& Setup() const { return setup_; }

  void OnEnter(D3DCall call, const PPCContext& context, const uint8_t* base, bool nested);
  void OnDone(const StateTracker::CallResult& result, StateTracker& tracker, const uint8_t* base);
  void OnBeginTilingLeft() { inTiling_ = false; }
  void QueueFrameEnd(uint32_t frame);
  void ReadBack(uint32_t texture, const uint8_t* base);

 private:
  [[nodiscard]] CommandHandle NewCommand(CommandKind kind);
  [[nodiscard]] SurfaceDescription ColorTarget(const uint8_t* base, uint32_t device, uint32_t index) const;
  [[nodiscard]] SurfaceDescription DepthSurface(const uint8_t* base, uint32_t device) const;
  [[nodiscard]] xenos::TextureFetchWords FetchConstant(const uint8_t* base, uint32_t texture) const;

  void QueueClear(const GuestCall& call, const uint8_t* base);
  void QueueBeginTiling(const uint8_t* base);
  void QueueDraw(const StateTracker::CallResult& result, StateTracker& tracker, const uint8_t* base);
  void QueueResolve(const ParsedPackets& packets, const uint8_t* base);
  void QueueEndTiling(const ParsedPackets& packets, const uint8_t* base);
  void FillResolve(Command& command, const ParsedPackets& packets, const uint8_t* base) const;
  void QueueQuery(const ParsedPackets& packets);
  void QueuePresent(StateTracker& tracker, const uint8_t* base);

  const CaptureSetup setup_;
  const Profile& profile_;
  // Whether the profile compares any outer caller; if not, looking up the caller's site is spared.
  const bool needsCallerSites_;

  GuestCall pending_;  // The outermost call in progress, whose command is built at its leave.
  // Set on entering Resolve and used when it is done; 0 if the profile has no use for it.
  uint32_t callerSite_ = 0;
  // Filled on entering EndTiling, and only if it has a destination texture; QueueEndTiling reads
  // it under the same condition.
  SurfaceDescription endTilingSurface_;
  bool inTiling_ = false;  // Inside the call of BeginTiling.
  // Counted by NewCommand and set back to 0 by QueueFrameEnd.
  uint32_t commandsInFrame_ = 0;
  uint64_t lastPresentSequence_;

  // Guards resolveDestinations_, which resolves fill and ReadBack empties.
  std::mutex destinationsMutex_;
  std::unordered_set<uint32_t> resolveDestinations_;  // Page keys resolved into and not yet read back.
};

// The setup is copied, but the profile, the ring and the graphics system stay references or
// pointers and have to outlive the capture. needsCallerSites_ reads profile_, so profile_ has to
// stay declared before it. Of the mid-scene callers only the first is looked at, so a profile has
// to fill that list from the front.
CommandCapture::CommandCapture(const CaptureSetup& setup)
    : setup_(setup),
      profile_(*setup.profile),
      needsCallerSites_(profile_.scene_resolve_outer_caller != 0 || profile_.upscale_resolve_outer_caller != 0 ||
                        profile_.view_pause_caller != 0 || profile_.mid_scene_copy_callers[0] != 0),
      lastPresentSequence_(setup.firstSequence) {}

CommandHandle CommandCapture::NewCommand(CommandKind kind) {
  ++commandsInFrame_;
  // The braces build the handle directly in the caller's variable, which is needed because it can
  // be neither copied nor moved.
  return {*setup_.ring, kind};
}

// Reads the guest device as it is at this moment, so the result depends on when it is called;
// EndTiling's surface is taken early for that reason.
SurfaceDescription CommandCapture::ColorTarget(const uint8_t* base, uint32_t device, uint32_t index) const {
  const uint32_t surface = rex::LoadGuest(base, device + profile_.render_targets + index * kWordSize);
  return ReadTextureObject(base, surface, /*depth=*/false, profile_.objects);
}

SurfaceDescription CommandCapture::DepthSurface(const uint8_t* base, uint32_t device) const {
  const uint32_t surface = rex::LoadGuest(base, device + profile_.depth_stencil);
  return ReadTextureObject(base, surface, /*depth=*/true, profile_.objects);
}

xenos::TextureFetchWords CommandCapture::FetchConstant(const uint8_t* base, uint32_t texture) const {
  return LoadGuestArray<xenos::kTextureFetchWords>(base, texture + profile_.objects.texture_fetch_constant);
}

void CommandCapture::OnEnter(D3DCall call, const PPCContext& context, const uint8_t* base, bool nested) {
  // Clear and BeginTiling do their clearing through ClearF.
  if (call == D3DCall::ClearF) return QueueClear(GuestCall::At(call, context), base);
  // A nested call is part of the outer one, and storing it would overwrite the arguments that
  // OnDone needs.
  if (nested) return;

  pending_ = GuestCall::At(call, context);
  if (call == D3DCall::Resolve) {
    // OnDone gets no context, so the site has to be found here.
    callerSite_ = needsCallerSites_ ? CallerSite(context, base) : 0;
  } else if (call == D3DCall::BeginTiling) {
    // Queued before the flag is set and before the call does its clearing, so the ring holds
    // BeginTiling first and then its clears, marked with tilingFlag. OnBeginTilingLeft ends that
    // span.
    QueueBeginTiling(base);
    inTiling_ = true;
  } else if (call == D3DCall::EndTiling && pending_.args[arg::end_tiling::kDestTexture] != 0) {
    // Taken now, because EndTiling's own work changes the device's targets.
    endTilingSurface_ = ColorTarget(base, pending_.Device(), 0);
  }
}

void CommandCapture::OnDone(const StateTracker::CallResult& result, StateTracker& tracker, const uint8_t* base) {
  // The queue functions take their arguments from pending_, which would belong to another call
  // here.
  if (result.call != pending_.call) return;
  // Several calls can draw, so the result's flag decides and not the call.
  if (result.draw) return QueueDraw(result, tracker, base);
  switch (result.call) {
    case D3DCall::Resolve: QueueResolve(*result.packets, base); break;
    case D3DCall::EndTiling: QueueEndTiling(*result.packets, base); break;
    case D3DCall::QueryIssue: QueueQuery(*result.packets); break;
    case D3DCall::Present: QueuePresent(tracker, base); break;
    default: break;
  }
}

void CommandCapture::QueueClear(const GuestCall& call, const uint8_t* base) {
  const CommandHandle command = NewCommand(CommandKind::Clear);
  command->args = call.args;
  command->z = call.z;
  // In a clear, the flag says that it was made inside BeginTiling.
  command->tilingFlag = inTiling_;

  const uint32_t flags = call.args[arg::clear::kFlags];
  for (uint32_t i = 0; i < d3d::kColorTargetCount; ++i) {
    // Bit i stands for colour target i: with bits 0 and 2 set, surfaces 0 and 2 are filled and the
    // others left out.
    if (flags & (1u << i)) command->surfaces[i] = ColorTarget(base, call.Device(), i);
  }
  // Depth and stencil share one surface, so either flag is enough.
  if (flags & (d3d::kClearDepth | d3d::kClearStencil)) {
    command->surfaces[Command::kDepthSurface] = DepthSurface(base, call.Device());
  }
  if (const uint32_t rect = call.args[arg::clear::kRect]) {
    command->hasRect = true;
    command->rect = ReadRect(base, rect);
  }
  ReadClearColor(*command, base, call.args[arg::clear::kColor]);
}

void CommandCapture::QueueBeginTiling(const uint8_t* base) {
  const CommandHandle command = NewCommand(CommandKind::BeginTiling);
  // The count goes on in full, even if fewer tiles are measured below, and also when there are no
  // rectangles.
  command->tileCount = pending_.args[arg::begin_tiling::kTileCount];
  const uint32_t rects = pending_.args[arg::begin_tiling::kTileRects];
  if (rects == 0) return;

  // Compared as signed values, so that the negative width of a reversed rectangle does not count
  // as a huge unsigned one.
  const auto raise = [](uint32_t& largest, int32_t value) { largest = std::max<int32_t>(largest, value); };
  const auto clamp = [](int32_t coordinate) { return std::clamp(coordinate, 0, kMaxTileCoordinate); };
  // Finds the largest tile and the farthest right and bottom edges. Tiles (0, 0, 1280, 256) and
  // (0, 256, 1280, 512) give a tile size of 1280 by 256 and an extent of 1280 by 512.
  for (uint32_t i = 0; i < std::min(command->tileCount, kMaxMeasuredTiles); ++i) {
    const GuestRect tile = ReadRect(base, rects + i * sizeof(GuestRect));
    raise(command->args[Command::kTileWidth], clamp(tile.x2) - clamp(tile.x1));
    raise(command->args[Command::kTileHeight], clamp(tile.y2) - clamp(tile.y1));
    raise(command->tileExtent[0], clamp(tile.x2));
    raise(command->tileExtent[1], clamp(tile.y2));
  }
}

void CommandCapture::QueueDraw(const StateTracker::CallResult& result, StateTracker& tracker, const uint8_t* base) {
  const CommandHandle command = NewCommand(CommandKind::Draw);
  command->call = result.call;
  // Draws and presents are the two commands that carry the tracker's delta.
  tracker.TakeDelta(command->delta);
  for (uint32_t i = 0; i < d3d::kColorTargetCount; ++i) command->surfaces[i] = ColorTarget(base, result.device, i);
  command->surfaces[Command::kDepthSurface] = DepthSurface(base, result.device);
  command->vs = tracker.VertexProgram();
  command->ps = tracker.PixelProgram();

  // The renderer gets to the command later, when the guest may have reused this memory, so the
  // bytes travel with the command.
  if (result.call == D3DCall::DrawVerticesUP || result.call == D3DCall::EndVertices) {
    CopyInlineVertices(*command, tracker, base);
    CopyInlineIndices(*command, tracker, base);
  }
}

void CommandCapture::QueueResolve(const ParsedPackets& packets, const uint8_t* base) {
  const CommandHandle command = NewCommand(CommandKind::Resolve);
  // Has to come before FillResolve, which reads the flags and the texture from the command's
  // arguments and not from pending_.
  command->args = pending_.args;
  FillResolve(*command, packets, base);

  // A value below the number of colour targets picks that target; any other means the depth
  // surface.
  const uint32_t source = pending_.args[arg::resolve::kFlags] & d3d::kResolveSourceMask;
  command->surfaces[0] = source < d3d::kColorTargetCount ? ColorTarget(base, pending_.Device(), source)
                                                         : DepthSurface(base, pending_.Device());
  if (const uint32_t rect = pending_.args[arg::resolve::kSourceRect]) {
    command->hasSourceRect = true;
    command->sourceRect = ReadRect(base, rect);
  }
  if (const uint32_t point = pending_.args[arg::resolve::kDestPoint]) {
    const auto [x, y] = LoadGuestArray<2, int32_t>(base, point);
    command->hasDestPoint = true;
    command->destPoint = {x, y};
  }

  command->callerSite = callerSite_;
  // The direct call site has to match; the outer one counts only if the profile names it.
  command->sceneResolve =
      pending_.callSite == profile_.scene_resolve_caller &&
      (profile_.scene_resolve_outer_caller == 0 || profile_.scene_resolve_outer_caller == callerSite_);
  if (command->hasFetch) {
    const std::lock_guard lock(destinationsMutex_);
    // Repeated resolves to one page leave a single key, which the next read back uses up.
    resolveDestinations_.insert(BasePageKey(command->fetch));
  }
}

void CommandCapture::QueueEndTiling(const ParsedPackets& packets, const uint8_t* base) {
  const CommandHandle command = NewCommand(CommandKind::EndTiling);
  // Here the flag says that the tiles are resolved to a texture. Without one, the command only
  // marks the end of tiling.
  command->tilingFlag = pending_.args[arg::end_tiling::kDestTexture] != 0;
  if (!command->tilingFlag) return;

  // EndTiling's arguments are moved to the places they have in Resolve, because FillResolve reads
  // them there.
  command->args[arg::kDevice] = pending_.Device();
  command->args[arg::resolve::kFlags] = pending_.args[arg::end_tiling::kResolveFlags];
  command->args[arg::resolve::kDestTexture] = pending_.args[arg::end_tiling::kDestTexture];
  command->args[arg::resolve::kClearColor] = pending_.args[arg::end_tiling::kClearColor];
  // The surface seen on entering the call, not the device's present one.
  command->surfaces[0] = endTilingSurface_;
  FillResolve(*command, packets, base);
}

// What Resolve and EndTiling have in common, from a command whose arguments stand as Resolve's do.
void CommandCapture::FillResolve(Command& command, const ParsedPackets& packets, const uint8_t* base) const {
  command.z = pending_.z;
  command.callSite = pending_.callSite;
  if (const uint32_t texture = command.args[arg::resolve::kDestTexture]) {
    command.hasFetch = true;
    command.fetch = FetchConstant(base, texture);
  }

  // The variable hides the namespace of the same name, but not before `::`, where the language
  // looks only for namespaces and types.
  for (const auto [reg, value] : packets.writes) {
    // The last value other than zero wins, so a zero written afterwards does not erase it.
    if (reg == reg::RB_COPY_DEST_INFO && value != 0) command.copyDestInfo = value;
    if (reg == reg::RB_DEPTH_CLEAR) command.depthClear = reg::FromWord<reg::DepthClear>(value).stencil;
  }

  const uint32_t flags = command.args[arg::resolve::kFlags];
  // The colour's address is followed only if the flag asks for a clear.
  if (flags & d3d::kResolveClearColor) ReadClearColor(command, base, command.args[arg::resolve::kClearColor]);
  if (flags & d3d::kResolveClearDepthStencil) {
    // This is the surface to clear, kept apart from surfaces[0], the source of the resolve.
    command.surfaces[Command::kDepthSurface] = DepthSurface(base, pending_.Device());
  }
}

void CommandCapture::QueueQuery(const ParsedPackets& packets) {
  if (!setup_.occlusionQueries) return;
  // Predicated writes take precedence; the others are searched only if those hold no address.
  std::optional<uint32_t> address = FindLastWrite(packets.predicatedWrites, reg::RB_SAMPLE_COUNT_ADDR);
  if (!address) address = FindLastWrite(packets.writes, reg::RB_SAMPLE_COUNT_ADDR);
  // Has to be settled before NewCommand, because a slot once acquired is submitted in any case.
  if (address.value_or(0) == 0) return;

  const CommandHandle command = NewCommand(CommandKind::Query);
  command->args = pending_.args;
  command->address = *address;
}

void CommandCapture::QueuePresent(StateTracker& tracker, const uint8_t* base) {
  const CommandHandle command = NewCommand(CommandKind::Present);
  if (setup_.presentWithSwaps) {
    uint64_t issued = 0;
    uint64_t executed = 0;
    setup_.graphics->QuerySwapCount(&issued, &executed);
    // Keeps the numbers strictly rising even if no swap was issued in between: after 7, an issued
    // count of 7 gives 8, and one of 10 gives 10.
    lastPresentSequence_ = std::max(lastPresentSequence_ + 1, issued);
    command->presentSequence = lastPresentSequence_;
  }
  tracker.TakeDelta(command->delta);
  if (const uint32_t texture = pending_.args[arg::present::kFrontBuffer]) {
    command->hasFetch = true;
    command->fetch = FetchConstant(base, texture);
  }
}

void CommandCapture::QueueFrameEnd(uint32_t frame) {
  const CommandHandle command = NewCommand(CommandKind::FrameEnd);
  command->frame = frame;
  // NewCommand has already counted the FrameEnd itself, so a frame with ten other commands reports
  // 11.
  command->commandsInFrame = std::exchange(commandsInFrame_, 0);
}

void CommandCapture::ReadBack(uint32_t texture, const uint8_t* base) {
  const xenos::TextureFetchWords fetch = FetchConstant(base, texture);
  const uint32_t key = BasePageKey(fetch);
  {
    const std::lock_guard lock(destinationsMutex_);
    // The test and the removal are one step under the lock, so a single caller does the read back
    // for each key. Later locks return here without waiting, until another resolve fills the page.
    if (resolveDestinations_.erase(key) == 0) return;
  }
  {
    // The inner block ends the handle's life and so submits the command before WaitIdle starts.
    const CommandHandle command = NewCommand(CommandKind::ReadBack);
    command->fetch = fetch;
    command->address = key;
  }
  // The caller may go on to read the texture's memory, so the ring has to be worked off first.
  setup_.ring->WaitIdle();
}

std::optional<CommandCapture> capture;

}  // namespace

// emplace builds the object in place, as its mutex allows no move; a second call destroys the
// previous capture first.
void StartCapture(const CaptureSetup& setup) { capture.emplace(setup); }

void CaptureCall(D3DCall call, const PPCContext& context, const uint8_t* base, bool nested) {
  capture->OnEnter(call, context, base, nested);
}

void OnCallDone(const StateTracker::CallResult& result, StateTracker& tracker, const uint8_t* base) {
  capture->OnDone(result, tracker, base);
}

void OnBeginTilingLeft() { capture->OnBeginTilingLeft(); }

void QueueFrameEnd(uint32_t frame) {
  if (capture) capture->QueueFrameEnd(frame);
}

void ReadBackLock(const PPCContext& context, const uint8_t* base) {
  const CallArguments args = GuestCall::At(D3DCall::TextureLock, context).args;
  const uint32_t texture = args[arg::texture_lock::kTexture];
  // The flag is tested first, so with it off the capture is not touched at all. Locks of other
  // levels, or without a texture, do not wait either.
  if (REX_FLAG(lumabridge_read_back_locks) && texture != 0 && args[arg::texture_lock::kLevel] == 0) {
    capture->ReadBack(texture, base);
  }
}

void OnGateWait(void* /*context*/, int64_t position, rex::system::SignalType signal) {
  using rex::system::SignalType;
  // These two are about commands that were captured only after their packets had been submitted.
  const bool needsEverything =
      signal == SignalType::OcclusionResult || (signal == SignalType::Swap && capture->Setup().presentWithSwaps);
  // Other signals wait only for the given position, so commands captured after it do not hold them
  // up.
  capture->Setup().ring->WaitUntil(needsEverything ? CommandRing::kNoPosition : static_cast<uint64_t>(position));
}

int64_t OnGatePosition(void* /*context*/) {
  // The position passes through a signed type and back, so both sides have to agree on the value
  // that stands for none.
  static_assert(static_cast<int64_t>(CommandRing::kNoPosition) == rex::system::kNoGatePosition);
  return static_cast<int64_t>(capture->Setup().ring->ProducerPosition());
}

void OnSignalGate(void* /*context*/) { capture->Setup().ring->WaitIdle(); }

// The capture itself stays in place, so the functions above still find an object after this.
void StopRing() { capture->Setup().ring->Stop(); }

}  // namespace lumabridge::renderer
