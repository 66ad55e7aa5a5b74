#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/desktop/image_codec.h"

// Picture files. Usable from any thread.
namespace launcher {

using platform::RgbaImage;

// These give nothing for a picture with a side longer than 1024 pixels (8192 for a photo's square), which they tell
// from its header alone; `refusal`, when given, then names its size.
[[nodiscard]] std::optional<RgbaImage> DecodeImage(std::span<const std::uint8_t> bytes, std::string* refusal = nullptr);
[[nodiscard]] std::optional<RgbaImage> DecodeImageFile(const std::filesystem::path& path);
// The centred square of the picture, scaled to side x side pixels.
[[nodiscard]] std::optional<RgbaImage> DecodeImageSquare(const std::filesystem::path& path, int side,
                                                         std::string* refusal = nullptr);

// Replaces the file at once, or leaves it untouched.
[[nodiscard]] bool WritePng(const std::filesystem::path& path, const RgbaImage& image);

}  // namespace launcher
