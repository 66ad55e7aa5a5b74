// Capturing a draw that changes 16 constants and one texture may cost the game's thread at most 4,000 instructions, and
// no allocation once every slot of the ring has carried such a draw.
//
// The program runs itself under callgrind twice, with the hooks and without, and takes the difference.
#include <fmt/format.h>
#include <valgrind/callgrind.h>

#include <cstdlib>
#include <new>
#include <string_view>

#include "bench/callgrind.h"
#include "bench/report.h"
#include "lumabridge/src/capture/capture.h"
#include "lumabridge/src/capture/command_ring.h"
#include "lumabridge/src/capture/hooks.h"
#include "src/title_profile.h"
#include "tests/support/guest_machine.h"

namespace {

namespace d3d = guest::d3d;
using lumabridge::CommandRing;

constexpr uint64_t kInstructionLimit = 4000;
constexpr uint32_t kDrawsPerFrame = 2000;
constexpr uint32_t kMeasuredFrames = 4;

thread_local uint64_t allocations = 0;

// Gives this thread's allocations during the measured draws.
uint64_t Play(bool hooked) {
  test::GuestMachine machine;
  rex::graphics::RegisterFile registers;
  CommandRing ring;
  ring.Start(true, [&](const lumabridge::Command& command) {
    lumabridge::ApplyRegisterDeltas(command.delta, registers.values.data());
  });
  lumabridge::renderer::StartCapture({.ring = &ring, .profile = &sl2::GetTitleProfile()});
  lumabridge::StartHooks(sl2::GetTitleProfile(), {.renderer = hooked});

  d3d::Device& device = machine.device;
  const std::array textures{d3d::CreateTexture({.width = 64}), d3d::CreateTexture({.width = 128})};
  const std::vector<uint32_t> words(300);
  device.SetRenderTarget(0, d3d::CreateRenderTarget({.width = 1280, .height = 720}));
  device.SetDepthStencilSurface(d3d::CreateDepthStencil({.width = 1280, .height = 720, .edramBase = 720}));
  device.SetShaders(d3d::CreateShader(words), d3d::CreateShader(words));
  device.SetStreamSource(0, d3d::CreateVertexBuffer(words));
  device.SetIndices(d3d::CreateIndexBuffer(words));

  uint32_t number = 0;
  const auto draw = [&](uint32_t count) {
    std::array<d3d::Float4, 16> constants;
    for (uint32_t i = 0; i < count; ++i, ++number) {
      for (d3d::Float4& constant : constants) constant.fill(static_cast<float>(number));
      device.SetVertexConstants(0, constants);
      device.SetTexture(0, textures[number % textures.size()]);
      device.DrawIndexedVertices(d3d::xenos::PrimitiveType::TriangleList, 0, number % 3, 90);
    }
  };
  draw(CommandRing::kSlotCount);

  uint64_t measured = 0;
  for (uint32_t frame = 0; frame < kMeasuredFrames; ++frame) {
    // Waiting for the other threads is not the capture's cost.
    device.Finish();
    ring.WaitIdle();
    const uint64_t before = allocations;
    CALLGRIND_TOGGLE_COLLECT;
    draw(kDrawsPerFrame);
    CALLGRIND_TOGGLE_COLLECT;
    measured += allocations - before;
  }
  ring.Stop();
  return measured;
}

// 0 when callgrind could not be run.
uint64_t InstructionsPerDraw(std::string_view mode) {
  return bench::CountInstructions(mode) / (kMeasuredFrames * kDrawsPerFrame);
}

}  // namespace

void* operator new(size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }

int main(int argc, char** argv) {
  if (argc > 1) {
    Play(std::string_view(argv[1]) == "hooked");
    return EXIT_SUCCESS;
  }

  // The stand-in's GPU queue allocates now and then, with or without the hooks.
  const auto extraAllocations = static_cast<int64_t>(Play(true) - Play(false));
  const uint64_t hooked = InstructionsPerDraw("hooked");
  const uint64_t plain = InstructionsPerDraw("plain");
  if (hooked == 0 || plain == 0) return EXIT_FAILURE;
  bench::Report report;
  report.AtMost("Capturing a draw, instructions", "the guest without hooks", hooked - plain, kInstructionLimit);
  report.AtMost("Capturing a draw, allocations", "the guest without hooks", extraAllocations, 0);
  return report.ExitCode();
}
