/*
 * Keeps the device's register copies and notes in its dirty masks what the next draw has to send.
 * A number's block gives both the copy's place and the dirty bit.
 */
#include "standin/guest/d3d/objects.h"

#include <fmt/format.h>

#include <stdexcept>

namespace guest::d3d {
namespace {

size_t BlockOf(uint32_t number) {
  for (size_t index = 0; index < kRegisterBlocks.size(); ++index) {
    // Unsigned subtraction wraps for a number below the block, so one comparison checks both ends.
    if (number - kRegisterBlocks[index].first < kRegisterBlocks[index].count) return index;
  }
  throw std::out_of_range(fmt::format("the device keeps no copy of register {:#x}", number));
}

Word& CopyOf(DeviceObject& device, uint32_t number) {
  const RegisterBlock& block = kRegisterBlocks[BlockOf(number)];
  return device.Registers(block)[number - block.first];
}

}  // namespace

uint32_t DeviceObject::Register(uint32_t number) { return CopyOf(*this, number); }

void DeviceObject::SetRegister(uint32_t number, uint32_t value) {
  Word& copy = CopyOf(*this, number);
  if (copy == value) return;
  copy = value;
  MarkRegisterDirty(number);
}

void DeviceObject::MarkRegisterDirty(uint32_t number) { dirtyState |= uint64_t{1} << BlockOf(number); }

void DeviceObject::MarkFloatsDirty(xenos::ShaderType type, uint32_t first, uint32_t count) {
  constexpr uint64_t kFirstGroup = uint64_t{1} << 63;
  // Constants 0 to 3 share bit 63, 4 to 7 bit 62; 256 constants fill the mask.
  for (uint32_t constant = first; constant < first + count; ++constant) {
    dirtyFloats[static_cast<size_t>(type)] |= kFirstGroup >> (constant / kConstantsPerDirtyBit);
  }
}

}  // namespace guest::d3d
