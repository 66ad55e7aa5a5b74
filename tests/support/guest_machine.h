#pragma once

#include <rex/memory/memory.h>
#include <rex/runtime.h>
#include <rex/system/graphics_system.h>

#include <memory>
#include <stdexcept>

#include "standin/guest/d3d/device.h"
#include "standin/guest/image.h"

namespace test {

// A console without a title: memory, kernel, command processor and the guest's functions. The test's own thread plays
// the game through `device`. One at a time; link standin_guest.
class GuestMachine {
 public:
  // A context with a stack of its own, for one more guest thread.
  [[nodiscard]] PPCContext NewContext() const {
    constexpr uint32_t kStackSize = 0x40000;
    constexpr uint32_t kTopMargin = 0x100;
    PPCContext context;
    context.r1.u64 = memory.AllocateVirtual(kStackSize) + kStackSize - kTopMargin;
    return context;
  }

  const std::unique_ptr<rex::system::IGraphicsSystem> graphics = rex::system::LoadGpuPlugin("xenos", "");
  rex::Runtime runtime{rex::RuntimeRoots{}};
  rex::memory::Memory& memory = Boot();
  uint8_t* const base = memory.virtual_membase();
  PPCContext ctx = NewContext();
  guest::d3d::Device device{ctx, base, guest::d3d::CreateDevice()};

 private:
  rex::memory::Memory& Boot() {
    const rex::PPCImageInfo image{
        .imageBase = 0x82000000, .imageSize = 0x1000, .functionMap = guest::GuestFunctionMap()};
    if (rex::Failed(runtime.Setup(image, {.gpuPlugin = "xenos", .graphics = graphics.get()}))) {
      throw std::runtime_error("no address space for the guest");
    }
    return *runtime.memory();
  }
};

}  // namespace test
