// What the renderer's thread spends on a warm indexed draw that changes its constants and its texture, from the
// executor taking the command on: without the record thread up to the driver, and with it up to the record stage.
#include <cstdlib>
#include <new>
#include <thread>

#include <valgrind/callgrind.h>

#include "bench/callgrind.h"
#include "bench/report.h"
#include "lumabridge/src/flags.h"
#include "tests/lumabridge/draw/translation/draw_rig.h"

namespace {

using namespace lumabridge;

constexpr uint32_t kDrawsPerFrame = 2000;
constexpr uint32_t kWarmFrames = 4;
constexpr uint32_t kMeasuredFrames = 2;
// The divisor for the child process's total: 2 frames of 2,000 draws are 4,000. It must match the
// draws that Play lets callgrind collect.
constexpr uint32_t kMeasuredDraws = kMeasuredFrames * kDrawsPerFrame;
constexpr uint32_t kTextureCount = 8;
constexpr double kInstructionLimit = 10'000;

// One count for each thread, so it needs no synchronisation, and what other threads allocate stays
// out of the figure.
thread_local uint64_t allocations = 0;

// A fixed set of targets, shaders and buffers, drawn with new constants and another texture each
// time. It keeps references to the rig and its device, so the rig must outlive it.
class Scene {
 public:
  explicit Scene(DrawRig& rig) : rig_(rig), device_(rig.device) {
    device_.SetRenderTarget(0, gd::CreateRenderTarget({16, 16}));
    device_.SetDepthStencilSurface(gd::CreateDepthStencil({16, 16, 16}));
    device_.SetDepth(/*test=*/true, /*write=*/true);
    // The vertex shader reads c0 to c3 and the pixel shader its own c0 and texture 0, all of which
    // every draw sets again, so the changes are ones the shaders use.
    device_.SetShaders(DrawRig::VertexShader(R"(
                         vfetch r1.xyz1, r0.x, vf95, float3, stride=3
                         dp4 oPos.x, r1, c0
                         dp4 oPos.y, r1, c1
                         dp4 oPos.z, r1, c2
                         dp4 oPos.w, r1, c3
                         mul o0, r1, c8)"),
                       DrawRig::PixelShader("tfetch2d r0, r0.xy, tf0\n mul oC0, r0, c0"));
    device_.SetStreamSource(0, gd::CreateVertexBuffer(std::array<float, 9>{}));
    device_.SetIndices(gd::CreateIndexBuffer(std::array<uint16_t, 3>{0, 1, 2}));
    for (gd::Texture& texture : textures_) texture = gd::CreateTexture({.width = 32, .height = 32});
  }

  // Whether every draw reached the GPU, through its specialized pipeline.
  bool DrawFrame(uint32_t draws) {
    for (uint32_t number = 0; number < draws; ++number) {
      const gd::Float4 value{static_cast<float>(number), 0, 0, 1};
      device_.SetVertexConstants(0, std::array{value, value, value, value});
      device_.SetPixelConstant(0, value);
      // Neighbouring draws never share a texture: draw 7 uses texture 7 and draw 8 is back at 0.
      device_.SetTexture(0, textures_[number % kTextureCount]);
      device_.DrawIndexedVertices(xenos::PrimitiveType::TriangleList, 0, 0, 3);
    }
    const DrawStatistics statistics = rig_.host.drawPath->TakeStatistics();
    device_.Present(textures_[0]);
    return statistics.drawn == draws && statistics.specializedDraws == draws;
  }

 private:
  DrawRig& rig_;
  gd::Device& device_;
  std::array<gd::Texture, kTextureCount> textures_;
};

// The allocations of the measured draws; nothing when they were not all drawn.
std::optional<uint64_t> Play(bool recordThread) {
  // The flags are set before the device and the rig are created.
  if (!rex::cvar::SetFlagByName("lumabridge_map_guest_memory", "false")) return std::nullopt;
  REX_FLAG(lumabridge_record_thread) = recordThread;
  Device gpu;
  if (!gpu.Create({}, false, 1)) return std::nullopt;
  DrawRig rig(gpu);
  // One draw for each texture is repeated until all of them go through specialized pipelines. The
  // warm frames come only after that, 8,000 draws in all.
  Scene scene(rig);
  while (!scene.DrawFrame(kTextureCount)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (uint32_t frame = 0; frame < kWarmFrames; ++frame) scene.DrawFrame(kDrawsPerFrame);

  uint64_t measured = 0;
  // Installed after the warm frames, so those are never counted. Commands other than draws run
  // outside the toggles and the allocation count.
  rig.execute = [&](const Command& command) {
    if (command.kind != CommandKind::Draw) return rig.Execute(command);
    const uint64_t before = allocations;
    // Callgrind starts with collection off, so this toggle turns it on and the next turns it off;
    // an unpaired one would invert what is collected. In a run without valgrind the toggles do
    // nothing.
    CALLGRIND_TOGGLE_COLLECT;
    rig.Execute(command);
    CALLGRIND_TOGGLE_COLLECT;
    measured += allocations - before;
  };
  for (uint32_t frame = 0; frame < kMeasuredFrames; ++frame) {
    // A frame with a missing or unspecialized draw voids the run, as its figures would cover
    // cheaper or different work.
    if (!scene.DrawFrame(kDrawsPerFrame)) return std::nullopt;
  }
  return measured;
}

}  // namespace

// Replaces the global operator for the whole program, arrays included, since the default new[]
// calls it. Direct calls to malloc are not counted.
void* operator new(size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size)) return memory;
  throw std::bad_alloc();
}
// The memory comes from malloc, so both forms of delete must hand it to free.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }

int main(int argc, char** argv) {
  // With an argument this is the child under callgrind, which reports only through its exit status
  // and profile; a failure makes the parent's count 0.
  if (argc > 1) return Play(std::string_view(argv[1]) == "recorded") ? EXIT_SUCCESS : EXIT_FAILURE;

  bench::Report report;
  for (const bool recordThread : {false, true}) {
    // Allocations are counted in this process and instructions in a second run under callgrind.
    const std::optional<uint64_t> made = Play(recordThread);
    const uint64_t instructions = bench::CountInstructions(recordThread ? "recorded" : "direct");
    if (!made || instructions == 0) return EXIT_FAILURE;
    const std::string what = recordThread ? "A warm draw with the record thread" : "A warm draw";
    // That is 480,000 draws a second, which leaves about 2.1 microseconds for each.
    report.AtMost(what + ", instructions", "2,000 draws a frame at 240 Hz",
                  static_cast<double>(instructions) / kMeasuredDraws, kInstructionLimit);
    // The total, not an average, so a single allocation in 4,000 draws exceeds the limit.
    report.AtMost(what + ", allocations", "none", static_cast<double>(*made), 0);
  }
  return report.ExitCode();
}
