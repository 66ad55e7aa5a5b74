/*
 * Prepares a guest program to run: Setup creates the guest memory and kernel state, LoadXexImage
 * reads the title ID from the executable, and PrepareModuleLaunch returns a function that enters
 * the guest code. Setup has to succeed first, because the other two use the memory and kernel it
 * makes. The returned function holds a pointer to the Runtime, which must outlive it.
 */
#include <rex/logging.h>
#include <rex/memory/memory.h>
#include <rex/runtime.h>
#include <rex/system/graphics_system.h>
#include <rex/system/kernel_state.h>

#include "base/byte_reader.h"
#include "base/whole_file.h"
#include "platform/path.h"

namespace rex {
namespace {

constexpr std::string_view kGameDrive = "game:\\";
constexpr uint32_t kStackSize = 0x40000;
constexpr uint32_t kStackTopMargin = 0x100;  // a callee may store into its caller's frame
constexpr uint32_t kProcessorBlockSize = 0x400;

// 0 for a file that is no XEX2 executable or has no execution info.
uint32_t ReadTitleId(base::ByteSpan executable) {
  constexpr uint32_t kHeaderCountOffset = 20, kExecutionInfoKey = 0x00040006, kTitleIdOffset = 12;
  base::ByteReader reader(executable);
  if (reader.TakeText(4) != "XEX2") return 0;
  // The count and entries are big-endian, and an entry is a key followed by an offset. Testing Ok
  // ends the loop at the end of the data, however large the count claims to be.
  for (auto headers = reader.Seek(kHeaderCountOffset).Big<uint32_t>(); headers > 0 && reader.Ok(); --headers) {
    const auto key = reader.Big<uint32_t>();
    const auto offset = reader.Big<uint32_t>();
    if (key == kExecutionInfoKey) return reader.Seek(offset).Skip(kTitleIdOffset).Big<uint32_t>();
  }
  return 0;
}

}  // namespace

Runtime::Runtime(RuntimeRoots roots) : roots_(std::move(roots)) {}

Runtime::~Runtime() {
  if (config_.graphics) config_.graphics->Shutdown();
}

Status Runtime::Setup(const PPCImageInfo& image, const RuntimeConfig& config) {
  memory_ = memory::Memory::Create();
  if (!memory_ || !memory_->AllocateFixed(image.imageBase, image.imageSize)) return kStatusNoMemory;
  image_ = image;
  config_ = config;
  kernel_ = std::make_unique<system::KernelState>(*memory_, this);
  runtime::InstallFunctionMap(image.functionMap);
  if (config_.graphics) config_.graphics->Setup(*memory_);
  return kStatusSuccess;
}

Status Runtime::LoadXexImage(std::string_view guestPath) {
  if (!guestPath.starts_with(kGameDrive)) return kStatusNoSuchFile;
  // The drive prefix is cut off and the rest is looked up under the game data folder, whatever its
  // letter case.
  const auto executable = base::ReadWholeFile(
      platform::FindIgnoringCase(roots_.gameData, platform::ToPath(guestPath.substr(kGameDrive.size()))));
  if (!executable) return kStatusNoSuchFile;
  kernel_->set_title_id(ReadTitleId(*executable));
  LogInfo("[runtime] {}: title {:08X}", guestPath, kernel_->title_id());
  return kStatusSuccess;
}

std::function<void()> Runtime::PrepareModuleLaunch() {
  const uint32_t stack = memory_->AllocateVirtual(kStackSize);
  const uint32_t processorBlock = memory_->AllocateVirtual(kProcessorBlockSize);
  if (stack == 0 || processorBlock == 0) return nullptr;
  return [this, stack, processorBlock] {
    PPCContext ctx;
    // The guest stack grows down, so r1 starts near the top: a stack at 0x10000 gives 0x10000 +
    // 0x40000 - 0x100 = 0x4FF00.
    ctx.r1.u64 = stack + kStackSize - kStackTopMargin;
    ctx.r13.u64 = processorBlock;
    runtime::CallGuest(image_.codeBase, ctx, memory_->virtual_membase());
  };
}

}  // namespace rex
