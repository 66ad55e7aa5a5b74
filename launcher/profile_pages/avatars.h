#pragma once

#include <array>
#include <string_view>

#include "launcher/profile_pages/profile_state.h"
#include "launcher/ui/geometry.h"

// The round picture of a profile, and the pickers for its picture and its ring. Sizes and gaps are units.
namespace launcher {

inline constexpr std::array<ui::Color, 6> kRingColors = {0xFFB5C14F, 0xFF6B7BF0, 0xFFF08BA4,
                                                         0xFF47C5E8, 0xFFF2B85B, 0xFFB28AF2};
inline constexpr int kPhotoSide = 256;  // pixels

// As a profile's file spells it. An unknown name is the fox.
[[nodiscard]] std::string_view AvatarName(Avatar avatar);
[[nodiscard]] Avatar AvatarNamed(std::string_view name);

[[nodiscard]] std::filesystem::path PhotoFile(const profile_store::PlayerProfile& profile);

// Null when the device refuses.
[[nodiscard]] d3d::OwnedTexture MakeTexture(const RgbaImage& image);

// A photo avatar without a texture shows a silhouette. The ring's index is clamped.
void DrawAvatar(ImVec2 position, float size, Avatar avatar, d3d::Texture photo, int ringColor);

// Both return what was pressed in this frame.
[[nodiscard]] std::optional<Avatar> AvatarPicker(const char* id, ImVec2 position, float tileSize, float gap,
                                                 Avatar selected, d3d::Texture photo);
[[nodiscard]] std::optional<int> ColorPicker(const char* id, ImVec2 position, int selected);

inline constexpr float kSwatchSize = 36;

}  // namespace launcher
