#pragma once

#include <rex/graphics/shader.h>

#include <stdexcept>
#include <string>

namespace rex::graphics {

/// An instruction that the translator does not know; the text says which.
struct UnsupportedMicrocode : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// What follows "texture" or "sampler" in the GLSL type of a binding.
[[nodiscard]] std::string_view GlslTextureKind(xenos::Dimension dimension);

/// The program's instructions as the GLSL function `RunProgram`, on the variables and functions of the stage's GLSL
/// files. Throws UnsupportedMicrocode.
[[nodiscard]] std::string WriteProgram(const SpirvShader& shader);

}  // namespace rex::graphics
