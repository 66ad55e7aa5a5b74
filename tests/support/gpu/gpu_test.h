// The fixture of every test that draws. Link gpu_test_support.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "lumabridge/src/draw/device.h"
#include "lumabridge/src/draw/gpu_objects.h"
#include "tests/support/log_capture.h"

namespace test {

// While it lives, Vulkan devices are made with the validation layer and its synchronisation checks, and whatever the
// layer or the engine objects to fails the test.
class GpuValidation {
 public:
  GpuValidation();
  ~GpuValidation();

  // For a test that provokes complaints: gives those made so far, which then fail nothing.
  [[nodiscard]] std::vector<std::string> TakeComplaints();

 private:
  std::mutex mutex_;
  std::vector<std::string> complaints_;
  rex::LogListener listener_;
};

template <typename Element>
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<Element> texels;  // Row by row, without padding.

  const Element& At(uint32_t x, uint32_t y) const { return texels.at(size_t{y} * width + x); }
};

// Level and slice as they are stored (blocks, for a compressed format; 32 bits of depth a texel, for a depth-stencil
// one), after everything recorded so far.
[[nodiscard]] Image<std::byte> ReadTextureBytes(lumabridge::Device& device, Diligent::ITexture* texture,
                                                uint32_t level = 0, uint32_t slice = 0);
[[nodiscard]] std::vector<std::byte> ReadBufferBytes(lumabridge::Device& device, Diligent::IBuffer* buffer,
                                                     uint64_t offset, uint64_t size);

// A windowless Device under validation. Set flags that it reads at start-up in the derived fixture's constructor, or
// call Reopen after setting them.
class GpuTest : public testing::Test {
 protected:
  void SetUp() override { Reopen(); }
  void Reopen();

  lumabridge::Device& device() { return *device_; }
  Diligent::IRenderDevice* renderDevice() { return device_->renderDevice; }
  // After everything recorded so far.
  Diligent::IDeviceContext* context();

  // A 2D texture that shaders read, and that can be drawn into where its format allows.
  [[nodiscard]] Diligent::RefCntAutoPtr<Diligent::ITexture> MakeTarget(uint32_t width, uint32_t height,
                                                                       Diligent::TEXTURE_FORMAT format,
                                                                       uint32_t samples = 1);
  // The same, filled row by row.
  template <typename Texel>
  [[nodiscard]] Diligent::RefCntAutoPtr<Diligent::ITexture> Upload(uint32_t width, uint32_t height,
                                                                   Diligent::TEXTURE_FORMAT format,
                                                                   const std::vector<Texel>& texels) {
    return UploadBytes(width, height, format, std::as_bytes(std::span(texels)));
  }

  // `Texel` has the size of one texel: uint32_t for RGBA8, std::array<float, 4> for RGBA32_FLOAT.
  template <typename Texel>
  [[nodiscard]] Image<Texel> Read(Diligent::ITexture* texture, uint32_t level = 0, uint32_t slice = 0) {
    const Image<std::byte> bytes = ReadTextureBytes(device(), texture, level, slice);
    Image<Texel> image{bytes.width, bytes.height, std::vector<Texel>(bytes.texels.size() / sizeof(Texel))};
    std::memcpy(image.texels.data(), bytes.texels.data(), image.texels.size() * sizeof(Texel));
    return image;
  }

  LogCapture log;
  GpuValidation validation;

 private:
  Diligent::RefCntAutoPtr<Diligent::ITexture> UploadBytes(uint32_t width, uint32_t height,
                                                          Diligent::TEXTURE_FORMAT format,
                                                          std::span<const std::byte> bytes);

  std::unique_ptr<lumabridge::Device> device_;
};

inline Diligent::ITextureView* ShaderView(Diligent::ITexture* texture) {
  return texture->GetDefaultView(Diligent::TEXTURE_VIEW_SHADER_RESOURCE);
}

// The render-target or the depth-stencil view, whichever the texture has.
inline Diligent::ITextureView* TargetView(Diligent::ITexture* texture) {
  Diligent::ITextureView* color = texture->GetDefaultView(Diligent::TEXTURE_VIEW_RENDER_TARGET);
  return color ? color : texture->GetDefaultView(Diligent::TEXTURE_VIEW_DEPTH_STENCIL);
}

[[nodiscard]] float HalfToFloat(uint16_t half);

}  // namespace test
