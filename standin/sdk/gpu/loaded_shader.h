#pragma once

#include <rex/graphics/xenos.h>
#include <rex/memory/guest_access.h>
#include <rex/system/graphics_system.h>

#include <optional>
#include <span>
#include <vector>

namespace rex::gpu {

// The program that one stage of the GPU holds.
class LoadedShader {
 public:
  explicit LoadedShader(graphics::xenos::ShaderType type) : type_(type) {}

  void Load(std::span<const be<uint32_t>> microcode);
  // Valid until the next Load. The program is analysed at the first call, since only a draw observer needs that.
  [[nodiscard]] system::ObservedShader Observe();

 private:
  void Analyse();

  graphics::xenos::ShaderType type_;
  std::vector<uint32_t> microcode_;  // in guest byte order
  uint64_t hash_ = 0;
  bool analysed_ = true;
  std::optional<system::ConstantUsage> constants_;  // none for a malformed program
  bool writesMemory_ = false;
};

}  // namespace rex::gpu
