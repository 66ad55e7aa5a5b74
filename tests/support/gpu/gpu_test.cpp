/*
 * Turns logged DiligentCore warnings and errors into test failures, and moves pixels and buffer
 * data between the GPU and the test. The two readers copy into a staging resource, wait for the
 * GPU and map the result; UploadBytes goes the other way, into a texture from MakeTarget. Before
 * the device context is used, Sync is called on recordQueue, either directly or through
 * GpuTest::context().
 */
#include "tests/support/gpu/gpu_test.h"

#include <cmath>

#include "platform/dynamic_library.h"
#include "platform/system.h"

namespace test {

// The loader unloads the layer with each instance, and the leak report at exit could then name none of its frames.
// Opened here too, it stays to the end; a static object would close it before the report. It cannot be loaded before
// the program as the drivers are (cmake/targets.cmake), since it exports the Vulkan functions themselves.
const platform::Result<platform::DynamicLibrary>* keptLayer = nullptr;

using namespace Diligent;

namespace {

constexpr auto kTransition = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;

bool IsDepth(TEXTURE_FORMAT format) {
  const COMPONENT_TYPE type = GetTextureFormatAttribs(format).ComponentType;
  return type == COMPONENT_TYPE_DEPTH || type == COMPONENT_TYPE_DEPTH_STENCIL;
}

}  // namespace

GpuValidation::GpuValidation()
    : listener_([this](rex::LogLevel level, std::string_view line) {
        if (level < rex::LogLevel::Warning || !line.starts_with("[lumabridge] DiligentCore:")) return;
        const std::scoped_lock lock(mutex_);
        complaints_.emplace_back(line);
      }) {
  // The result is kept even if the library did not open, so it is tried just once in the process.
  if (!platform::kWindows && !keptLayer) {
    keptLayer = new auto(platform::DynamicLibrary::Open("libVkLayer_khronos_validation.so"));
  }
  // Under Wine the layer runs on the host's side, whose environment scripts/wine sets.
  platform::SetEnvironment("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation");
  // Both variables are read when a Vulkan instance is created, so this object must exist before
  // the device it watches.
  platform::SetEnvironment("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT");
}

// A test that expects complaints takes them first; what is left here fails it.
GpuValidation::~GpuValidation() {
  for (const std::string& complaint : TakeComplaints()) ADD_FAILURE() << complaint;
}

std::vector<std::string> GpuValidation::TakeComplaints() {
  const std::scoped_lock lock(mutex_);
  return std::exchange(complaints_, {});
}

Image<std::byte> ReadTextureBytes(lumabridge::Device& device, ITexture* texture, uint32_t level, uint32_t slice) {
  const TextureDesc& desc = texture->GetDesc();
  // Sizes of the level, not of the texture: level 2 of a 256 x 64 texture is 64 x 16.
  const MipLevelProperties mip = GetMipLevelProperties(desc, level);
  RefCntAutoPtr<ITexture> staging;
  device.renderDevice->CreateTexture({.Name = "read-back",
                                      .Type = mip.Depth > 1 ? RESOURCE_DIM_TEX_3D : RESOURCE_DIM_TEX_2D,
                                      .Width = mip.LogicalWidth,
                                      .Height = mip.LogicalHeight,
                                      .Depth = mip.Depth,
                                      .Format = desc.Format,
                                      .Usage = USAGE_STAGING,
                                      .CPUAccessFlags = CPU_ACCESS_READ},
                                     nullptr, &staging);
  device.recordQueue->Sync();
  IDeviceContext* context = device.context;
  context->CopyTexture({.pSrcTexture = texture, .SrcMipLevel = level, .SrcSlice = slice, .pDstTexture = staging});
  // The copy runs on the GPU, so mapping before it is done could read old bytes.
  context->WaitForIdle();

  MappedTextureSubresource mapped;
  context->MapTextureSubresource(staging, 0, 0, MAP_READ, mapped);
  const auto* bytes = static_cast<const std::byte*>(mapped.pData);
  // DepthStride spans one slice, so a 3D level of depth 4 gives four slices in a row.
  Image<std::byte> image{mip.LogicalWidth, mip.LogicalHeight, {bytes, bytes + mapped.DepthStride * mip.Depth}};
  context->UnmapTextureSubresource(staging, 0, 0);
  return image;
}

std::vector<std::byte> ReadBufferBytes(lumabridge::Device& device, IBuffer* buffer, uint64_t offset, uint64_t size) {
  RefCntAutoPtr<IBuffer> staging;
  device.renderDevice->CreateBuffer(
      {.Name = "read-back", .Size = size, .Usage = USAGE_STAGING, .CPUAccessFlags = CPU_ACCESS_READ}, nullptr,
      &staging);
  device.recordQueue->Sync();
  IDeviceContext* context = device.context;
  context->CopyBuffer(buffer, offset, kTransition, staging, 0, size, kTransition);
  context->WaitForIdle();

  void* mapped = nullptr;
  context->MapBuffer(staging, MAP_READ, MAP_FLAG_NONE, mapped);
  // A buffer that cannot be mapped reads as empty.
  if (!mapped) return {};
  std::vector<std::byte> bytes(static_cast<std::byte*>(mapped), static_cast<std::byte*>(mapped) + size);
  context->UnmapBuffer(staging, MAP_READ);
  return bytes;
}

void GpuTest::Reopen() {
  // The old device goes before the new one is made, so the two do not live at once.
  device_.reset();
  device_ = std::make_unique<lumabridge::Device>();
  ASSERT_TRUE(device_->Create({}, false, 2)) << log.Text();
}

IDeviceContext* GpuTest::context() {
  device_->recordQueue->Sync();
  return device_->context;
}

RefCntAutoPtr<ITexture> GpuTest::MakeTarget(uint32_t width, uint32_t height, TEXTURE_FORMAT format, uint32_t samples) {
  // What the test would like; flags that the format does not support are masked out below.
  const BIND_FLAGS wanted = BIND_SHADER_RESOURCE | (IsDepth(format) ? BIND_DEPTH_STENCIL : BIND_RENDER_TARGET);
  RefCntAutoPtr<ITexture> texture;
  renderDevice()->CreateTexture({.Name = "test texture",
                                 .Width = width,
                                 .Height = height,
                                 .Format = format,
                                 .SampleCount = samples,
                                 .BindFlags = wanted & renderDevice()->GetTextureFormatInfoExt(format).BindFlags},
                                nullptr, &texture);
  return texture;
}

RefCntAutoPtr<ITexture> GpuTest::UploadBytes(uint32_t width, uint32_t height, TEXTURE_FORMAT format,
                                             std::span<const std::byte> bytes) {
  RefCntAutoPtr<ITexture> texture = MakeTarget(width, height, format);
  const uint32_t blockSize = GetTextureFormatAttribs(format).BlockSize;
  // Rows of blocks, rounded up: a height of 10 with a BlockSize of 4 gives (10 + 3) / 4 = 3, so
  // the stride is a third of the bytes.
  const uint64_t stride = bytes.size() / ((height + blockSize - 1) / blockSize);
  // Catches data of the wrong size; depth data is expected as four bytes per pixel.
  EXPECT_EQ(stride, IsDepth(format) ? width * sizeof(uint32_t) : GetMipLevelProperties(texture->GetDesc(), 0).RowSize);
  context()->UpdateTexture(texture, 0, 0, {0, width, 0, height}, {.pData = bytes.data(), .Stride = stride}, kTransition,
                           kTransition);
  return texture;
}

float HalfToFloat(uint16_t half) {
  const int exponent = (half >> 10) & 31;
  const int mantissa = half & 1023;
  // 25 is the exponent bias of 15 plus the 10 mantissa bits: 0x3C00 has exponent 15 and mantissa
  // 0, so it is 1024 * 2^-10 = 1. Exponent 0 has no implicit 1024, so 0x0001 is 2^-24.
  float magnitude = exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1024 + mantissa, exponent - 25);
  // Exponent 31 marks infinity or NaN and replaces the number worked out above.
  if (exponent == 31) magnitude = mantissa == 0 ? INFINITY : NAN;
  return half & 0x8000 ? -magnitude : magnitude;
}

}  // namespace test
