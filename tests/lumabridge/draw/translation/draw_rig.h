#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include <rex/graphics/shader_assembler.h>

#include "lumabridge/src/capture/capture.h"
#include "lumabridge/src/capture/hooks.h"
#include "lumabridge/src/draw/draw_path.h"
#include "lumabridge/src/executor/executor.h"
#include "lumabridge/src/record_queue.h"
#include "src/title_profile.h"
#include "tests/support/guest_machine.h"

namespace lumabridge {

namespace gd = guest::d3d;
namespace reg = rex::graphics::reg;
namespace xenos = rex::graphics::xenos;

struct DrawRigOptions {
  bool threaded = false;
  float renderScale = 1;
  Profile profile = sl2::GetTitleProfile();
};

// All of the renderer from the guest's Direct3D calls to the GPU, but for the window. A draw into a target that is not
// of the profile's output size waits for its pipeline.
class DrawRig : public test::GuestMachine {
 public:
  explicit DrawRig(Device& gpu, const DrawRigOptions& options = {}) : profile(options.profile), host(gpu) {
    settings_.scales.main = {options.renderScale, options.renderScale};
    if (!host.post.blitter.Initialize(gpu.renderDevice)) throw std::runtime_error("no blitter");
    host.Start(settings_);
    ring.Start(options.threaded, [this](const Command& command) { execute(command); });
    renderer::StartCapture({.ring = &ring, .profile = &profile, .graphics = graphics.get()});
    StartHooks(profile, {.renderer = true});
  }

  ~DrawRig() {
    ring.Stop();
    graphics->Shutdown();
    StartHooks(profile, {});
  }

  // A present ends the frame without showing it.
  void Execute(const Command& command) {
    if (command.kind != CommandKind::Present) return executor_.ExecuteCommand(command);
    Command registersOnly;
    registersOnly.delta = command.delta;
    executor_.ExecuteCommand(registersOnly);
    const RecordQueue::DirectScope direct(host.Queue());
    ++host.device.displayFrameCounter;
    host.device.EndFrameWithoutPresent();
    host.ForgetBoundState();
  }

  [[nodiscard]] static gd::Shader VertexShader(std::string_view text) {
    return gd::CreateShader(rex::graphics::Assemble(xenos::ShaderType::Vertex, text));
  }
  [[nodiscard]] static gd::Shader PixelShader(std::string_view text) {
    return gd::CreateShader(rex::graphics::Assemble(xenos::ShaderType::Pixel, text));
  }

  const Profile profile;
  renderer::Host host;
  CommandRing ring;
  // On the ring's consumer. Replace it only while the ring is idle.
  std::function<void(const Command&)> execute = [this](const Command& command) { Execute(command); };

 private:
  renderer::Settings settings_{.profile = &profile};
  renderer::Executor executor_{settings_, host, ring, {}};
};

}  // namespace lumabridge
