#pragma once

#include <Diligent/render_device.h>
#include <rex/ui/immediate_drawer.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace lumabridge {

// One frame of the SDK's dialogs, complete in itself so that it can pass to another thread.
struct OverlayFrame {
  // Made on the UI thread; uploaded, and its pixels dropped, by the first frame that is painted with it.
  struct TextureEntry {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // RGBA.
    Diligent::RefCntAutoPtr<Diligent::ITexture> texture;
    Diligent::RefCntAutoPtr<Diligent::IShaderResourceBinding> binding;
  };
  struct Draw {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    int32_t baseVertex = 0;
    std::shared_ptr<TextureEntry> texture;  // None for plain colour.
    bool scissor = false;
    float left = 0, top = 0, right = 0, bottom = 0;
  };

  float width = 0;  // Of the space that vertices and scissor rectangles are in.
  float height = 0;
  std::vector<rex::ui::ImmediateVertex> vertices;
  std::vector<uint16_t> indices;
  std::vector<Draw> draws;
};

// Blends such frames over an image. For the thread that has the context.
class OverlayPainter {
 public:
  [[nodiscard]] bool Initialize(Diligent::IRenderDevice* device, Diligent::TEXTURE_FORMAT targetFormat);
  [[nodiscard]] bool Ready() const { return constants_ != nullptr; }

  // What cannot be uploaded is left out, and tried again the next time.
  void DrawFrame(Diligent::IDeviceContext* context, Diligent::ITextureView* target, uint32_t width, uint32_t height,
                 const OverlayFrame& frame);

 private:
  struct GrowingBuffer {
    const char* name;
    Diligent::BIND_FLAGS bindFlags;
    Diligent::RefCntAutoPtr<Diligent::IBuffer> buffer;
  };

  void CreatePipeline(Diligent::TEXTURE_FORMAT targetFormat);
  [[nodiscard]] bool Upload(Diligent::IDeviceContext* context, GrowingBuffer& to, std::span<const std::byte> bytes);
  [[nodiscard]] bool EnsureTexture(OverlayFrame::TextureEntry& entry);

  Diligent::IRenderDevice* device_ = nullptr;
  Diligent::RefCntAutoPtr<Diligent::IPipelineState> pipeline_;
  Diligent::RefCntAutoPtr<Diligent::IBuffer> constants_;
  GrowingBuffer vertices_{"Lumabridge overlay vertices", Diligent::BIND_VERTEX_BUFFER, {}};
  GrowingBuffer indices_{"Lumabridge overlay indices", Diligent::BIND_INDEX_BUFFER, {}};
  OverlayFrame::TextureEntry white_{.width = 1, .height = 1, .pixels = {0xFF, 0xFF, 0xFF, 0xFF}};
};

}  // namespace lumabridge
