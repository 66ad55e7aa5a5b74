#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "launcher/ui/geometry.h"

namespace launcher {

// The list that opens from a choice row of the Controls page. There is one at a time.
class ChoicePopup {
 public:
  void Open(ImGuiID row, std::span<const std::string> labels, std::size_t current, const ui::Rect& anchor);
  [[nodiscard]] bool BelongsTo(ImGuiID row) const { return row_ == row; }
  // For its row to call in every frame. Gives the choice in the frame after it was picked, and is then closed.
  [[nodiscard]] std::optional<std::size_t> Follow(const ui::Rect& anchor);

  // After the rest of the page, so that it lies on top.
  void Draw();

 private:
  [[nodiscard]] ui::Rect Bounds() const;
  void DrawChoice(std::size_t index, const ui::Rect& rect);

  ImGuiID row_ = 0;
  int rowFrame_ = 0;  // the ImGui frame in which the row was last drawn
  std::vector<std::string> labels_;
  std::size_t current_ = 0;
  ui::Rect anchor_;  // the row's value box
  bool shown_ = false;
  std::optional<std::size_t> chosen_;
};

}  // namespace launcher
