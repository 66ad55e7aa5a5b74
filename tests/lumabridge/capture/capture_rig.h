/*
 * Builds guest command packets and a rig that carries device calls through the hooks and the
 * command ring to a replaceable executor. A test makes calls on the device, or uses RawCall to put
 * its own packets between the enter and leave hooks. The capture turns them into commands, and the
 * ring hands each one to execute after its register changes are applied. By default the commands
 * are kept in a vector for the test to inspect.
 */
#pragma once

#include <rex/graphics/pm4.h>
#include <rex/graphics/registers.h>

#include <functional>
#include <vector>

#include "lumabridge/src/capture/capture.h"
#include "lumabridge/src/capture/command_ring.h"
#include "lumabridge/src/capture/hooks.h"
#include "src/title_profile.h"
#include "tests/support/guest_machine.h"

namespace lumabridge {

namespace gd = guest::d3d;
namespace pm4 = rex::graphics::pm4;
namespace reg = rex::graphics::reg;
namespace xenos = rex::graphics::xenos;

using PacketWords = std::vector<uint32_t>;

inline PacketWords RunPacket(uint32_t first, PacketWords values) {
  // The size is taken before the header goes in, so it counts the values alone: two values give a
  // packet of three words.
  values.insert(values.begin(), pm4::RegisterRunHeader(first, values.size()));
  return values;
}

inline PacketWords CommandPacket(pm4::Opcode opcode, PacketWords operands, bool predicated = false) {
  operands.insert(operands.begin(), pm4::CommandHeader(opcode, operands.size(), predicated));
  return operands;
}

inline PacketWords Join(std::initializer_list<PacketWords> packets) {
  PacketWords words;
  for (const PacketWords& packet : packets) words.insert(words.end(), packet.begin(), packet.end());
  return words;
}

struct RigOptions {
  bool threaded = false;
  bool occlusionQueries = true;
  bool presentWithSwaps = false;
  Profile profile = sl2::GetTitleProfile();
};

// The guest, the hooks and the ring as the game has them, with an executor that keeps what it is given.
class CaptureRig : public test::GuestMachine {
 public:
  explicit CaptureRig(const RigOptions& options = {}) : profile(options.profile) {
    ring.Start(options.threaded, [this](const Command& command) {
      // The registers come first, so execute sees them as they stand for its command. The member
      // is looked up at each call, which lets a test replace it after construction.
      ApplyRegisterDeltas(command.delta, registers.values.data());
      execute(command);
    });
    // Capture gets the addresses of the rig's own members, which is why the profile is copied from
    // the options and not referred to there.
    renderer::StartCapture({&ring, &profile, graphics.get(), options.occlusionQueries, options.presentWithSwaps, 0});
    StartHooks(profile, {.renderer = true});
  }

  ~CaptureRig() {
    // The ring stops first, so that no command reaches execute during the rest of the teardown.
    // The hooks are left off at the end.
    ring.Stop();
    graphics->Shutdown();
    StartHooks(profile, {});
  }

  // Appends to the command buffer, as the game's own code may.
  void Write(const PacketWords& words) {
    // The pointer names the last word in use, not the next free one, so it moves before each
    // store. The reference makes the device's own pointer follow.
    gd::Word& lastWritten = device.Object().commands.lastWritten;
    for (const uint32_t word : words) rex::StoreGuest(base, lastWritten += gd::kWordSize, word);
  }

  // A device call whose body is the test's instead of the library's.
  void RawCall(D3DCall call, const std::function<void()>& body) {
    // Only r3 is filled in; a test that needs further arguments or a return address sets them in
    // ctx beforehand.
    ctx.r3.u64 = device.Address();
    OnD3DCallEnter(call, ctx, base);
    body();
    OnD3DCallLeave(call, ctx, base);
  }
  void RawCall(D3DCall call, const PacketWords& words) {
    RawCall(call, [&] { Write(words); });
  }

  [[nodiscard]] std::vector<CommandKind> Kinds() const {
    std::vector<CommandKind> kinds;
    for (const Command& command : commands) kinds.push_back(command.kind);
    return kinds;
  }

  const Profile profile;
  rex::graphics::RegisterFile registers;
  std::vector<Command> commands;
  std::function<void(const Command&)> execute = [this](const Command& command) { commands.push_back(command); };
  CommandRing ring;
};

}  // namespace lumabridge
