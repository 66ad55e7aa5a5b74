// The back end that dialogs are drawn with: textured, blended 2D triangles.
#pragma once

#include <cstdint>
#include <memory>

namespace rex::ui {

// The size in pixels of what is drawn to.
class UIDrawContext {
 public:
  UIDrawContext(uint32_t width, uint32_t height) : width_(width), height_(height) {}

  [[nodiscard]] uint32_t render_target_width() const { return width_; }
  [[nodiscard]] uint32_t render_target_height() const { return height_; }

 private:
  uint32_t width_;
  uint32_t height_;
};

// For a frame that the application draws itself, without a presenter.
class AppUIDrawContext : public UIDrawContext {
 public:
  using UIDrawContext::UIDrawContext;
};

enum class ImmediateTextureFilter { Nearest, Linear };
enum class ImmediatePrimitiveType { Lines, Triangles };

class ImmediateTexture {
 public:
  virtual ~ImmediateTexture() = default;

  const uint32_t width;
  const uint32_t height;

 protected:
  ImmediateTexture(uint32_t textureWidth, uint32_t textureHeight) : width(textureWidth), height(textureHeight) {}
};

struct ImmediateVertex {
  float x, y;
  float u, v;
  uint32_t color;  // red in the low byte
};
static_assert(sizeof(ImmediateVertex) == 20);

struct ImmediateDrawBatch {
  const ImmediateVertex* vertices = nullptr;
  int vertexCount = 0;
  const uint16_t* indices = nullptr;  // none: the vertices in order
  int indexCount = 0;
};

struct ImmediateDraw {
  ImmediatePrimitiveType primitiveType = ImmediatePrimitiveType::Triangles;
  int count = 0;
  int indexOffset = 0;
  int baseVertex = 0;
  ImmediateTexture* texture = nullptr;  // none: the vertex colours alone
  bool scissor = false;
  // In the coordinate space.
  float scissorLeft = 0, scissorTop = 0, scissorRight = 0, scissorBottom = 0;
};

// Called on the UI thread. A batch's arrays stay valid until EndDrawBatch.
class ImmediateDrawer {
 public:
  virtual ~ImmediateDrawer() = default;

  // `pixels` are tightly packed RGBA bytes.
  [[nodiscard]] virtual std::unique_ptr<ImmediateTexture> CreateTexture(uint32_t width, uint32_t height,
                                                                        ImmediateTextureFilter filter, bool repeated,
                                                                        const uint8_t* pixels) = 0;

  // Overrides of Begin and End call these first. A coordinate space that is not above 0 is the target's size.
  virtual void Begin(UIDrawContext& context, float coordinateSpaceWidth, float coordinateSpaceHeight) {
    const bool given = coordinateSpaceWidth > 0 && coordinateSpaceHeight > 0;
    coordinateSpaceWidth_ = given ? coordinateSpaceWidth : static_cast<float>(context.render_target_width());
    coordinateSpaceHeight_ = given ? coordinateSpaceHeight : static_cast<float>(context.render_target_height());
  }
  virtual void BeginDrawBatch(const ImmediateDrawBatch& batch) = 0;
  virtual void Draw(const ImmediateDraw& draw) = 0;
  virtual void EndDrawBatch() = 0;
  virtual void End() { coordinateSpaceWidth_ = coordinateSpaceHeight_ = 0; }

 protected:
  // Between Begin and End.
  [[nodiscard]] float coordinate_space_width() const { return coordinateSpaceWidth_; }
  [[nodiscard]] float coordinate_space_height() const { return coordinateSpaceHeight_; }

 private:
  float coordinateSpaceWidth_ = 0;
  float coordinateSpaceHeight_ = 0;
};

}  // namespace rex::ui
