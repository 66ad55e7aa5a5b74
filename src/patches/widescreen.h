// Outputs wider than the game's 16:9: its cameras see more at the sides, and bars cover the sides of its menus.
#pragma once

#include <rex/ui/imgui_drawer.h>

#include <cstdint>
#include <memory>

namespace sl2 {

// The window's size in pixels, from the UI thread.
void SetOutputSize(uint32_t width, uint32_t height);

// How many times wider than 16:9 the game's views are; at least 1. Any thread.
[[nodiscard]] double GetAspectFactor();

// None without a drawer.
[[nodiscard]] std::unique_ptr<rex::ui::ImGuiDialog> CreateMenuBarsDialog(rex::ui::ImGuiDrawer* drawer);

}  // namespace sl2
