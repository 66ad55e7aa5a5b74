/*
 * Checks which commands come out of the guest's device calls, what each carries, and when the
 * guest has to wait for them. Most tests make calls on a ScreenRig and then read the recorded
 * commands, with RawCall standing in where the library would not produce the wanted packets or
 * nesting. The threaded tests replace execute instead, so that they can delay the renderer and see
 * whether a texture lock or a fence signal really waited. Surfaces in a command are indexed by
 * render target, with depth at 4, except that a resolve puts its source at 0.
 */
#include "lumabridge/src/capture/capture.h"

#include <gmock/gmock.h>

#include <bit>

#include "standin/guest/d3d/library.h"
#include "tests/lumabridge/capture/capture_rig.h"
#include "tests/support/scoped_flag.h"
#include "tests/support/wait.h"

namespace lumabridge {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using xenos::PrimitiveType;
using enum CommandKind;

constexpr uint32_t kSceneSite = 0x8260C9D4;

// The command keeps the colour as raw words, and the cast reads the same bits as four floats.
std::array<float, 4> ColorOf(const Command& command) { return std::bit_cast<std::array<float, 4>>(command.color); }

// A rig with a bound screen, and a texture to resolve it into.
struct ScreenRig : CaptureRig {
  explicit ScreenRig(const RigOptions& options = {}) : CaptureRig(options) {
    device.SetRenderTarget(0, color);
    device.SetRenderTarget(2, second);
    device.SetDepthStencilSurface(depth);
  }
  const gd::Surface color = gd::CreateRenderTarget({.width = 1280, .height = 720});
  const gd::Surface second = gd::CreateRenderTarget({.width = 640, .height = 360, .edramBase = 1440});
  const gd::Surface depth = gd::CreateDepthStencil({.width = 1280, .height = 720, .edramBase = 720});
  const gd::Texture texture = gd::CreateTexture({.width = 32, .height = 32, .swizzle = xenos::MakeSwizzle("BGRA")});
};

TEST(Capture, AFrameBecomesItsCommandsInOrder) {
  ScreenRig rig;
  for (int frame = 0; frame < 2; ++frame) {
    // Only the second frame is inspected, which shows that the count of commands starts again with
    // each frame while the frame number goes on.
    rig.commands.clear();
    rig.device.Clear({});
    rig.device.DrawVertices(PrimitiveType::TriangleList, 0, 3);
    rig.device.SetScissorRect({0, 0, 100 + frame, 50});
    rig.device.Resolve({.destination = rig.texture});
    rig.device.Present(rig.texture);
  }
  ASSERT_THAT(rig.Kinds(), ElementsAre(Clear, Draw, Resolve, Present, FrameEnd));

  const auto& surfaces = rig.commands[1].surfaces;
  EXPECT_EQ(surfaces[0].object, rig.color.address);
  EXPECT_FALSE(surfaces[1].Present());
  EXPECT_EQ(std::tuple(surfaces[2].width, surfaces[2].height, surfaces[2].EdramBase()), std::tuple(640, 360, 1440));
  EXPECT_TRUE(surfaces[4].depth);
  EXPECT_EQ(rig.commands[3].fetch, gd::FetchConstant(rig.texture).Words());
  // The second pass has frame at 1, so the right edge is 101, in the low half, and the bottom edge
  // of 50 is in the high half.
  EXPECT_EQ(rig.registers[reg::PA_SC_WINDOW_SCISSOR_BR], 50u << 16 | 101)
      << "the present carries what followed the draw";
  EXPECT_EQ(rig.commands[4].frame, 2u);
  // The closing FrameEnd counts itself: clear, draw, resolve and present make four, and it is the
  // fifth.
  EXPECT_EQ(rig.commands[4].commandsInFrame, 5u);
}

TEST(Capture, APresentInsideAnotherCallEndsNoFrame) {
  ScreenRig rig;
  // The present runs between the enter and leave of Swap, so it is nested, and neither a Present
  // nor a FrameEnd may come of it.
  rig.RawCall(D3DCall::Swap, [&] { rig.device.Present(rig.texture); });
  EXPECT_THAT(rig.commands, IsEmpty());
}

TEST(Capture, NothingIsCapturedWithTheHooksOff) {
  ScreenRig rig;
  // The rig's constructor turned the renderer's hooks on; this turns them off while the device
  // calls keep working.
  StartHooks(rig.profile, {});
  rig.device.Clear({});
  rig.device.Present(rig.texture);
  EXPECT_THAT(rig.commands, IsEmpty());
}

TEST(Capture, AClearNamesOnlyTheSurfacesItClears) {
  ScreenRig rig;
  // Flag 0x4 selects target 2 and leaves target 0 out; the stencil flag alone is enough to bring
  // in the depth surface.
  rig.device.Clear(
      {.flags = 0x4 | gd::kClearStencil, .color = {1, 0.5f, 0, 1}, .z = 0.25, .stencil = 7, .rect = {{1, 2, 3, 4}}});
  // The other clear of the library makes a ClearF of its own.
  rig.device.Invoke(gd::Function::Clear, {{rig.device.Address(), 0, 0, 0x1, 0xFF0000FF, 0, 0}, 1.0});
  ASSERT_THAT(rig.Kinds(), ElementsAre(Clear, Clear));

  const Command& first = rig.commands[0];
  EXPECT_TRUE(!first.surfaces[0].Present() && first.surfaces[2].Present() && first.surfaces[4].Present());
  EXPECT_THAT(ColorOf(first), ElementsAre(1, 0.5f, 0, 1));
  EXPECT_EQ(std::tuple(first.z, first.args[arg::clear::kStencil], first.hasRect), std::tuple(0.25, 7, true));
  EXPECT_EQ(first.rect, (GuestRect{1, 2, 3, 4}));

  const Command& second = rig.commands[1];
  EXPECT_TRUE(second.surfaces[0].Present() && !second.surfaces[4].Present() && !second.hasRect);
  EXPECT_THAT(ColorOf(second), ElementsAre(0, 0, 1, 1));
}

TEST(Capture, AResolveCarriesItsArgumentsAndWhatItsPacketsSay) {
  ScreenRig rig;
  // Source 2 makes the second surface the one at index 0 of the command. The depth surface is
  // named as well because this resolve also clears it; the bare one below clears nothing and
  // leaves index 4 empty.
  rig.device.Resolve({.destination = rig.texture,
                      .source = 2,
                      .sourceRect = {{1, 2, 3, 4}},
                      .destinationPoint = {{5, 6}},
                      .exponentBias = -2,
                      .clearColor = {{0, 1, 0, 1}},
                      .clearDepth = 0.5,
                      .clearStencil = 0x42});
  rig.device.Resolve({.source = gd::kResolveDepthStencil});
  ASSERT_THAT(rig.Kinds(), ElementsAre(Resolve, Resolve));

  const Command& full = rig.commands[0];
  EXPECT_EQ(full.surfaces[0].object, rig.second.address);
  EXPECT_EQ(full.surfaces[4].object, rig.depth.address);
  EXPECT_TRUE(full.hasFetch && full.hasSourceRect && full.hasDestPoint && full.hasColor);
  EXPECT_EQ(full.sourceRect, (GuestRect{1, 2, 3, 4}));
  EXPECT_EQ(full.destPoint, (GuestPoint{5, 6}));
  // The exponent bias is a signed field of six bits starting at bit 16, so -2 is stored as 64 - 2
  // = 62, or 0x3E.
  EXPECT_EQ(full.copyDestInfo, 1u << 24 | 0x3Eu << 16 | 6u << 7);
  EXPECT_EQ(std::tuple(full.z, full.depthClear), std::tuple(0.5, 0x42));
  EXPECT_THAT(ColorOf(full), ElementsAre(0, 1, 0, 1));

  const Command& bare = rig.commands[1];
  EXPECT_TRUE(bare.surfaces[0].depth);
  EXPECT_FALSE(bare.hasFetch || bare.hasSourceRect || bare.hasDestPoint || bare.hasColor || bare.surfaces[4].Present());
}

TEST(Capture, TheProfilesCallSitesPickTheScenesResolve) {
  struct Case {
    uint32_t profilesCaller, callSite, caller, capturedCaller;
    bool scene;
  };
  // With no outer caller in the profile, the call site alone decides and the caller is captured as
  // 0. With one, the caller is captured whether or not it matches, and both addresses must agree
  // for the scene's resolve.
  for (const Case& c :
       {Case{0, kSceneSite, 0x1234, 0, true}, Case{0, kSceneSite + 4, 0x1234, 0, false},
        Case{0x1234, kSceneSite, 0x1234, 0x1234, true}, Case{0x1234, kSceneSite, 0x5678, 0x5678, false}}) {
    RigOptions options;
    // This has to be set before the rig is built, since the rig takes a constant copy of the
    // profile.
    options.profile.scene_resolve_outer_caller = c.profilesCaller;
    ScreenRig rig(options);
    rig.ctx.lr = c.caller;
    rig.device.Resolve({.destination = rig.texture, .callSite = c.callSite});
    const Command& command = rig.commands.at(0);
    EXPECT_EQ(std::tuple(command.callSite, command.callerSite, command.sceneResolve),
              std::tuple(c.callSite, c.capturedCaller, c.scene));
  }
}

TEST(Capture, ATiledPassMarksItsOwnClearAndEndsInOneResolve) {
  ScreenRig rig;
  const gd::Rect tiles[] = {{0, 0, 1280, 384}, {0, 384, 1280, 720}};
  rig.device.BeginTiling(tiles, {});
  rig.device.Clear({});
  rig.device.EndTiling({.destination = rig.texture, .clearColor = {{1, 1, 0, 1}}});
  rig.device.EndTiling({});
  // The first Clear comes from BeginTiling itself and the second from the test, and only the first
  // is flagged below. The resolve that ends the pass shows up as EndTiling, with no Resolve beside
  // it.
  ASSERT_THAT(rig.Kinds(), ElementsAre(BeginTiling, Clear, Clear, EndTiling, EndTiling));

  // The first two arguments are the largest tile, not the whole: the tiles are 384 and 336 high,
  // so 384 is kept. The extent reaches to the far edge of both, 720.
  EXPECT_THAT(rig.commands[0].args, ElementsAre(1280, 384, 0, 0, 0, 0, 0, 0));
  EXPECT_THAT(rig.commands[0].tileExtent, ElementsAre(1280, 720));
  EXPECT_TRUE(rig.commands[1].tilingFlag);
  EXPECT_FALSE(rig.commands[2].tilingFlag);

  const Command& end = rig.commands[3];
  EXPECT_THAT(end.args, ElementsAre(rig.device.Address(), 0x100, 0, rig.texture.address, 0, 0, 0, testing::Ne(0)));
  EXPECT_TRUE(end.tilingFlag && end.hasFetch && end.copyDestInfo != 0 && end.surfaces[0].object == rig.color.address);
  EXPECT_THAT(ColorOf(end), ElementsAre(1, 1, 0, 1));
  // An end without a destination is still a command, but it carries no surface, no fetch constant
  // and no flag.
  EXPECT_FALSE(rig.commands[4].tilingFlag || rig.commands[4].hasFetch || rig.commands[4].surfaces[0].Present());
}

TEST(Capture, WildTilesAreClampedAndABeginTilingWithoutPacketsStillEnds) {
  ScreenRig rig;
  // The right edge lies left of the left one and the top is negative, so these tiles add no width,
  // and a height of 10 once the top is raised to 0.
  std::vector<gd::Rect> tiles(33, {50, -7, 20, 10});
  tiles[31] = {0, 8000, 10, 99999};
  // This is the 33rd tile. It is counted, but its size must not show, because only the first 32
  // are measured.
  tiles[32] = {0, 0, 5000, 5000};
  gd::StackFrame frame(rig.ctx, rig.base);
  rig.ctx.r5.u64 = tiles.size();
  rig.ctx.r6.u64 = frame.PushWords(std::as_bytes(std::span(tiles)));
  // The empty body writes no packets, so the clear that follows must not be taken for the pass's
  // own.
  rig.RawCall(D3DCall::BeginTiling, PacketWords{});
  rig.device.Clear({});

  ASSERT_THAT(rig.Kinds(), ElementsAre(BeginTiling, Clear));
  EXPECT_EQ(rig.commands[0].tileCount, 33u);
  // Tile 31 gives both numbers: its bottom is clamped from 99999 to 8192, which leaves 8192 - 8000
  // = 192 rows, and it is 10 wide. The extent's 20 is the right edge of the other tiles.
  EXPECT_THAT(std::span(rig.commands[0].args).first(2), ElementsAre(10, 192));
  EXPECT_THAT(rig.commands[0].tileExtent, ElementsAre(20, 8192));
  EXPECT_FALSE(rig.commands[1].tilingFlag);
}

TEST(Capture, InlineDataIsCopiedWhenItIsSaneAndInsideMemory) {
  constexpr uint32_t kEnd = 0x20000000;
  // Three indices in the high half, and bit 11 for indices of 32 bits, so 12 bytes in all; without
  // that bit they take 6.
  constexpr uint32_t kThreeWideIndices = 3 << 16 | 1 << 11 | 4;
  struct Case {
    D3DCall call;
    uint32_t fetch0, fetch1, initiator, indices;
    std::vector<CommandCopy> copies;
  };
  // The low two bits of the first fetch word must be 3 and the rest is the address; the low two
  // bits of the second are masked off its size, so 32 | 2 means 32 bytes. Indices are packed right
  // behind the vertices, at offset 32 in the first case. A size of 0x100000 is accepted and four
  // bytes more is not, which drops the vertices but keeps the indices. Data may end exactly at
  // kEnd, while kEnd - 28 with 32 bytes runs past it and is left out.
  const Case cases[] = {
      {D3DCall::DrawVerticesUP, 0x1003, 32 | 2, kThreeWideIndices, 0x2000, {{0x1000, 0, 32}, {0x2000, 32, 12}}},
      {D3DCall::DrawVerticesUP, 0x1003, 0x100000, 3 << 16 | 0x84, 0x2000, {{0x1000, 0, 0x100000}}},
      {D3DCall::DrawVerticesUP, 0x1003, 0x100004, 3 << 16 | 4, 0x2000, {{0x2000, 0, 6}}},
      {D3DCall::DrawVerticesUP, 0x1003, 0, 4, 0x2000, {}},
      {D3DCall::DrawVerticesUP, 0x1002, 32, 4, 0x2000, {}},
      {D3DCall::DrawVerticesUP, (kEnd - 28) | 3, 32, kThreeWideIndices, kEnd - 8, {}},
      {D3DCall::DrawVerticesUP, (kEnd - 32) | 3, 32, 4, 0, {{kEnd - 32, 0, 32}}},
      {D3DCall::DrawIndexedVertices, 0x1003, 32, kThreeWideIndices, 0x2000, {}},
  };
  CaptureRig rig;
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    rig.RawCall(c.call, Join({RunPacket(reg::SHADER_CONSTANT_FETCH_31_4, {c.fetch0, c.fetch1}),
                              CommandPacket(pm4::Opcode::DrawIndexed, {0, c.initiator, c.indices, 3})}));
    const Command& command = rig.commands.back();
    EXPECT_THAT(std::span(command.copies).first(command.copyCount), testing::ElementsAreArray(c.copies));
  }

  // Real inline data from the library: the vertex word comes first and the indices after it, with
  // the bytes in the guest's big-endian order. Kick adds no command, so the last one is still the
  // draw.
  rig.device.DrawInline(PrimitiveType::LineList, std::array{0x01020304u}, std::array<uint16_t, 2>{0x0506, 0x0708});
  rig.device.Kick();
  EXPECT_THAT(rig.commands.back().data, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
}

TEST(Capture, QueriesAreCapturedOnlyWhenTheRendererMeasuresThem) {
  for (const bool measured : {true, false}) {
    ScreenRig rig({.occlusionQueries = measured});
    const gd::Query query = gd::CreateQuery(rig.device.Address());
    rig.device.BeginQuery(query);
    // Neither predication nor the raw issue below, whose packet writes a zero address, may add a
    // command, so a measured query leaves just its begin and its end.
    rig.device.Invoke(gd::Function::SetPredication, {{rig.device.Address(), 1}});
    rig.device.EndQuery(query);
    // The guest has no result until Finish, and then gets one even when the renderer does not
    // measure queries.
    EXPECT_EQ(rig.device.QueryResult(query), std::nullopt);
    rig.device.Finish();
    EXPECT_NE(rig.device.QueryResult(query), std::nullopt);
    rig.RawCall(D3DCall::QueryIssue, RunPacket(reg::RB_SAMPLE_COUNT_ADDR, {0}));

    ASSERT_EQ(rig.commands.size(), measured ? 2u : 0u);
    uint32_t flags = d3d::kIssueBegin;
    for (const Command& command : rig.commands) {
      EXPECT_EQ(command.address, gd::ToPhysical(rig.memory.TranslateVirtual<gd::QueryObject>(query.address)->result));
      // The exchange returns the flag expected now and sets the one for the next command: begin
      // first, then end.
      EXPECT_EQ(command.args[arg::query_issue::kFlags], std::exchange(flags, d3d::kIssueEnd));
    }
  }
}

TEST(Capture, PresentSequencesFollowTheGamesSwapsAndAlwaysGrow) {
  ScreenRig rig({.presentWithSwaps = true});
  std::vector<uint64_t> sequences;
  rig.execute = [&](const Command& command) {
    if (command.kind == Present) sequences.push_back(command.presentSequence);
  };
  // Four swaps are noted ahead, so the first present takes 5. The raw present has no library code
  // behind it to issue a swap, and must still get a larger number, 6.
  for (int i = 0; i < 4; ++i) gd::Gpu().NoteSwapIssued();
  rig.device.Present(rig.texture);
  rig.ctx.r4.u64 = 0;
  rig.RawCall(D3DCall::Present, PacketWords{0});
  EXPECT_THAT(sequences, ElementsAre(5, 6));
}

TEST(Capture, TheFirstLockAfterAResolveWaitsForItsReadBack) {
  ScreenRig rig({.threaded = true});
  std::vector<uint32_t> readBacks;
  rig.execute = [&](const Command& command) {
    if (command.kind != ReadBack) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // A lock that did not wait would be gone by now.
    readBacks.push_back(command.address);
  };
  const auto lock = [&](gd::Device& device, uint32_t level = 0) {
    device.Invoke(gd::Function::TextureLock, {{rig.texture.address, 0, 0, level, 0}});
  };

  rig.device.Resolve({.destination = rig.texture});
  lock(rig.device);  // No thread is the render thread before the first frame ends.
  rig.device.Present(rig.texture);
  // Each lock from here to the check breaks one condition: another level, a call inside another
  // call, a thread that is not the render thread, and the flag turned off. None may use up the
  // read back, which the first plain lock afterwards still has to make.
  lock(rig.device, 1);
  rig.RawCall(D3DCall::SetPredication, [&] { lock(rig.device); });
  std::thread([&] {
    // A thread needs registers of its own, so it gets a new context and a device object for the
    // same guest address.
    PPCContext ctx = rig.NewContext();
    gd::Device device(ctx, rig.base, rig.device.Address());
    lock(device);
  }).join();
  {
    const test::ScopedFlag off("lumabridge_read_back_locks", "false");
    lock(rig.device);
  }
  EXPECT_THAT(readBacks, IsEmpty());

  for (int i = 0; i < 2; ++i) {
    // The first pass queues the read back and returns after it has run. The second finds nothing
    // new resolved, so the list keeps its single address.
    lock(rig.device);
    EXPECT_THAT(readBacks, ElementsAre(gd::ToPhysical(gd::FetchConstant(rig.texture).BaseAddress())));
  }
}

// The renderer's thread executes one command for each permit.
struct GatedRig : ScreenRig {
  explicit GatedRig(bool precise) : ScreenRig({.threaded = true}) {
    execute = [this](const Command&) {
      permits.Acquire();
      fenceAtExecution.push_back(PassedFence());
    };
    if (precise) {
      graphics->SetPreciseSignalGate(renderer::OnGatePosition, renderer::OnGateWait, nullptr);
    } else {
      graphics->SetSignalGate(renderer::OnSignalGate, nullptr);
    }
  }

  uint32_t PassedFence() {
    // The command processor may write the fence from another thread, hence the atomic load; the
    // guest's word is big-endian and is swapped for the host.
    return rex::ByteSwap(std::atomic_ref(*memory.TranslateVirtual<uint32_t>(fenceAddress)).load());
  }
  // Long enough for a signal that is not held back to arrive.
  void LetTheCommandProcessorRun() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

  const uint32_t fenceAddress = device.Object().commands.passedFence;
  test::Permits permits;
  std::vector<uint32_t> fenceAtExecution;
};

TEST(Gates, ASignalWaitsForTheCommandsSubmittedBeforeIt) {
  for (const bool precise : {false, true}) {
    GatedRig rig(precise);
    rig.device.Clear({});
    rig.device.DrawVertices(PrimitiveType::PointList, 0, 1);
    rig.device.Kick();
    // Each command is held for a while before its permit. A signal that waited for the clear alone
    // would pass during the second pause, and the draw would then note 1 instead of 0.
    for (int i = 0; i < 2; ++i) {
      rig.LetTheCommandProcessorRun();
      rig.permits.Release();
    }
    EXPECT_TRUE(test::WaitUntil([&] { return rig.PassedFence() == 1; }));
    rig.ring.WaitIdle();
    EXPECT_THAT(rig.fenceAtExecution, ElementsAre(0, 0));
  }
}

TEST(Gates, ThePreciseGateLetsASignalPassLaterCommands) {
  GatedRig rig(/*precise=*/true);
  rig.device.Clear({});
  rig.device.Kick();
  rig.device.Clear({});
  // One permit covers only the first clear, so the fence has to reach 1 while the second clear,
  // submitted after the kick, is still held.
  rig.permits.Release();
  EXPECT_TRUE(test::WaitUntil([&] { return rig.PassedFence() == 1; }));

  // But not a query's result, whose command comes after its packets.
  std::jthread later([&] {
    rig.LetTheCommandProcessorRun();
    rig.permits.Release();
  });
  // Called directly, this must block until the delayed permit lets the second clear run. Had it
  // returned at once, there would be one entry and not two; the second is 1 because the fence
  // passed earlier.
  renderer::OnGateWait(nullptr, 1, rex::system::SignalType::OcclusionResult);
  EXPECT_THAT(rig.fenceAtExecution, ElementsAre(0, 1));
}

}  // namespace
}  // namespace lumabridge
