/*
 * Draws a profile's round picture, from built-in vector art or a photo's texture, and the rows of
 * tiles and swatches that choose picture and ring. The table of art ties it together: an Avatar
 * value is an index into it, for drawing, for naming and for the picker's loop. The pickers submit
 * their items anew in each frame and keep no choice of their own; they return the pressed value,
 * and the caller stores it and passes it back as the selection. Positions and rectangles are in
 * pixels, while sizes and gaps are units that go through Scaled.
 */
#include "launcher/profile_pages/avatars.h"

#include <algorithm>

#include "launcher/profile_pages/page_parts.h"

namespace launcher {
namespace {

using namespace page_parts;

// The name is what a profile's file holds and is matched letter for letter, so renaming an entry
// turns the profiles saved with the old name into foxes.
struct AvatarArt {
  std::string_view name;
  std::string_view svg;  // the elements of a square picture, of which the inscribed circle shows
};

// The side of the square in which the pictures' coordinates are written. Art drawn on another grid
// would need its own value here.
constexpr float kArtSize = 100;

// In the order of Avatar.
constexpr std::array<AvatarArt, 6> kAvatars = {{
    {"fox",
     "<rect width='100' height='100' fill='#2E3B4E'/>"
     "<path d='M22 52Q17 32 24 17Q38 21 46 34Q50 33 54 34Q62 21 76 17Q83 32 78 52L86 60Q70 68 56 83Q50 87 44 83"
     "Q30 68 14 60Z' fill='#F08A3C'/>"
     "<path d='M26 41Q24 32 27 24Q34 27 38 35ZM74 41Q76 32 73 24Q66 27 62 35Z' fill='#5A2A12'/>"
     "<path d='M14 60Q38 54 46 72H54Q62 54 86 60Q72 76 56 84Q50 87 44 84Q28 76 14 60Z' fill='#F4EDE4'/>"
     "<g fill='#1A1A1A'><ellipse cx='37' cy='53' rx='3.2' ry='4'/><ellipse cx='63' cy='53' rx='3.2' ry='4'/>"
     "<path d='M44 73Q50 69 56 73Q55 79 50 80Q45 79 44 73Z'/></g>"},
    {"owl",
     "<rect width='100' height='100' fill='#3B2F5C'/>"
     "<path d='M23 18Q31 25 40 25Q50 22 60 25Q69 25 77 18Q79 28 76 35Q83 48 82 66Q80 100 50 104Q20 100 18 66"
     "Q17 48 24 35Q21 28 23 18Z' fill='#8E7BD6'/>"
     "<ellipse cx='50' cy='90' rx='21' ry='22' fill='#B8AAEB'/>"
     "<path d='M39 79q3.5 4 7 0M54 79q3.5 4 7 0M46.5 87q3.5 4 7 0' fill='none' stroke='#8E7BD6' stroke-width='2' "
     "stroke-linecap='round'/>"
     "<g fill='#F4EDE4'><circle cx='37' cy='46' r='12.5'/><circle cx='63' cy='46' r='12.5'/></g>"
     "<g fill='#1A1A1A'><circle cx='38' cy='46' r='5.5'/><circle cx='62' cy='46' r='5.5'/></g>"
     "<g fill='#F4EDE4'><circle cx='40' cy='44' r='1.6'/><circle cx='64' cy='44' r='1.6'/></g>"
     "<path d='M50 52Q54 53 56 57L50 67L44 57Q46 53 50 52Z' fill='#F2C14E'/>"},
    {"robot",
     "<rect width='100' height='100' fill='#1F4A47'/>"
     "<rect x='48' y='19' width='4' height='14' fill='#9FE3D6'/><circle cx='50' cy='17' r='5.5' fill='#F2894B'/>"
     "<g fill='#6FBFB2'><rect x='14' y='45' width='72' height='19' rx='5'/>"
     "<rect x='42' y='76' width='16' height='12'/><rect x='26' y='85' width='48' height='24' rx='10'/></g>"
     "<rect x='22' y='30' width='56' height='49' rx='14' fill='#9FE3D6'/>"
     "<g fill='#13302E'><circle cx='38' cy='50' r='6'/><circle cx='62' cy='50' r='6'/>"
     "<rect x='37' y='64' width='26' height='6' rx='3'/></g>"
     "<g fill='#9FE3D6'><circle cx='40' cy='48' r='1.7'/><circle cx='64' cy='48' r='1.7'/></g>"},
    {"cat",
     "<rect width='100' height='100' fill='#4A2A3A'/>"
     "<g fill='#F28AB2'><path d='M22 52Q19 32 25 18Q39 22 48 35ZM78 52Q81 32 75 18Q61 22 52 35Z'/>"
     "<ellipse cx='50' cy='57' rx='30' ry='27'/></g>"
     "<path d='M27 39Q26 31 28 25Q35 28 39 33ZM73 39Q74 31 72 25Q65 28 61 33Z' fill='#B8507A'/>"
     "<g fill='#1A1A1A'><ellipse cx='38' cy='53' rx='3.4' ry='5'/><ellipse cx='62' cy='53' rx='3.4' ry='5'/></g>"
     "<path d='M45.5 62Q50 60 54.5 62Q53 66 50 67.5Q47 66 45.5 62Z' fill='#7A2B4A'/>"
     "<g fill='none' stroke-width='1.8' stroke-linecap='round'>"
     "<path d='M50 67Q48 73 43 70.5M50 67Q52 73 57 70.5' stroke='#7A2B4A'/>"
     "<path d='M33 63L12 59M33 68L14 72M67 63L88 59M67 68L86 72' stroke='#F4EDE4'/></g>"},
    {"skull",
     "<rect width='100' height='100' fill='#2A2A2E'/>"
     "<g fill='#EDE6D6'><path d='M50 17C69 17 79 30 79 46C79 53 76 56 77 61Q76 69 65 70H35Q24 69 23 61"
     "C24 56 21 53 21 46C21 30 31 17 50 17Z'/><rect x='34' y='60' width='32' height='24' rx='7'/></g>"
     "<g fill='#2A2A2E'><ellipse cx='38' cy='49' rx='8' ry='8.5'/><ellipse cx='62' cy='49' rx='8' ry='8.5'/>"
     "<path d='M50 57Q55 64 54.5 67Q52 68 50 66.5Q48 68 45.5 67Q45 64 50 57Z'/></g>"
     "<path d='M42 75V85M50 75V85M58 75V85' fill='none' stroke='#2A2A2E' stroke-width='2.4' stroke-linecap='round'/>"},
    {"photo",
     "<rect width='100' height='100' fill='#3A4150'/><circle cx='50' cy='40' r='17' fill='#9AA3B2'/>"
     "<path d='M16 100 Q18 64 50 64 Q82 64 84 100 Z' fill='#9AA3B2'/>"},
}};

// The index is not checked: the value has to be one of the table's six, and a new Avatar needs its
// entry at the same place.
const AvatarArt& ArtOf(Avatar avatar) { return kAvatars[static_cast<size_t>(avatar)]; }

// A photo that has no texture takes the second branch too, where the table's last entry supplies
// the silhouette.
void DrawFace(const Rect& square, Avatar avatar, d3d::Texture photo) {
  if (avatar == Avatar::Photo && photo) {
    ui::DrawTexture(photo, square, true);
  } else {
    ui::DrawSvg(ArtOf(avatar).svg, kArtSize, square, true);
  }
}

// The center is in pixels and the size in units; the square turns them into the top left corner
// that the icon is placed by.
void DrawCheck(ImVec2 center, float size, Color ink) {
  ui::DrawIcon(Icon::Check, SquareAround(center, size).Min(), size, ink, 2.6f);
}

// The camera and the label are centered as one block, so the label's height has to be known before
// either is drawn. A corner radius of half the size makes the dashed outline a circle.
void DrawUploadTile(const Rect& tile, float size, bool hovered) {
  constexpr float kCamera = 18, kGap = 2, kLineStep = 1.15f;
  ui::DashedRect(tile, hovered ? color::kMuted : color::kBorder, size / 2, 4, 3);

  const TextStyle style{Font::SemiBold, size >= 70 ? 12.0f : 11.0f};
  const char* label = Tr(Text::UploadPhoto);
  // Seven units stay free on either side: a tile of 72 leaves 58 for the text.
  const float width = Scaled(size - 14);
  // At most two lines count. For a tile of 72 the style is 12, so the cap is 2 * 12 * 1.15 = 27.6
  // units, and the whole block is at most 18 + 2 + 27.6 = 47.6 units high.
  const float height =
      std::min(ui::WrappedTextHeight(style, width, kLineStep, label), Scaled(2 * style.size * kLineStep));
  const float top = tile.Center().y - (Scaled(kCamera + kGap) + height) / 2;
  ui::DrawIcon(Icon::Camera, {tile.Center().x - Scaled(kCamera / 2), top}, kCamera, color::kSecondary, 1.8f);

  const float textTop = top + Scaled(kCamera + kGap);
  // A translation that wraps to a third line is cut off here instead of running out of the circle.
  // The clip has to be popped again below, or it would also cut what is drawn after this tile.
  ImGui::PushClipRect(tile.Min(), {tile.x1, textTop + height}, true);
  ui::DrawWrappedText(style, {tile.Center().x - width / 2, textTop}, width, kLineStep, color::kSecondary, label, true,
                      ui::kAlignCenter);
  ImGui::PopClipRect();
}

// The larger disc in the backdrop's color leaves a rim of 2 units that parts the badge from the
// picture. The badge reaches 13 - 7 = 6 units past the tile's right edge and 4 below it, which the
// gap between tiles has to allow for.
void DrawSelectedBadge(const Rect& tile) {
  const ImVec2 center{tile.x1 - Scaled(7), tile.y1 - Scaled(9)};
  ImGui::GetWindowDrawList()->AddCircleFilled(center, Scaled(13), color::kBackdrop);
  ImGui::GetWindowDrawList()->AddCircleFilled(center, Scaled(11), color::kAccent);
  DrawCheck(center, 14, color::kOnAccent);
}

// The item comes first because its hover and focus decide what is drawn. Its id is the same for
// each tile, so the caller has to open an id scope around each call. The badge and the focus ring
// go last, over the picture.
bool AvatarTile(ImVec2 position, float size, Avatar avatar, bool selected, d3d::Texture photo) {
  const Rect tile = Square(position, size);
  const ItemBits bits = ui::Item("##avatar", tile);
  if (avatar == Avatar::Photo && !photo) {
    DrawUploadTile(tile, size, bits.hovered);
  } else {
    DrawFace(tile, avatar, photo);
  }
  // The faint hover ring gives way to the badge and to the focus ring, which already mark the
  // tile.
  if (bits.hovered && !selected && !bits.focused) {
    ImGui::GetWindowDrawList()->AddCircle(tile.Center(), Scaled(size / 2 + 3), ui::WithAlpha(color::kBright, 0.25f), 48,
                                          Scaled(2));
  }
  if (selected) DrawSelectedBadge(tile);
  if (bits.focused) ui::FocusRingAround(tile, size / 2);
  return bits.pressed;
}

// Like a tile, it needs an id scope of the caller's around it. The check is in the backdrop's
// color so that it reads as cut out of the fill.
bool Swatch(ImVec2 position, Color fill, bool selected) {
  const Rect square = Square(position, kSwatchSize);
  const ItemBits bits = ui::Item("##color", square);
  ImGui::GetWindowDrawList()->AddCircleFilled(square.Center(), square.Width() / 2, ui::LightenIf(bits.hovered, fill),
                                              40);
  if (selected) DrawCheck(square.Center(), 18, color::kBackdrop);
  if (bits.focused) ui::FocusRingAround(square, kSwatchSize / 2);
  return bits.pressed;
}

}  // namespace

std::string_view AvatarName(Avatar avatar) { return ArtOf(avatar).name; }

// The distance from the table's start is the value: "robot" is found at index 2 and becomes the
// third Avatar.
Avatar AvatarNamed(std::string_view name) {
  const auto art = std::ranges::find(kAvatars, name, &AvatarArt::name);
  return art == kAvatars.end() ? Avatar::Fox : static_cast<Avatar>(art - kAvatars.begin());
}

// Only the path is made; whether a photo lies there is for the caller to find out.
std::filesystem::path PhotoFile(const profile_store::PlayerProfile& profile) { return profile.folder / "avatar.png"; }

d3d::OwnedTexture MakeTexture(const RgbaImage& image) {
  return d3d::OwnedTexture(d3d::CreateTexture(image.pixels.data(), image.width, image.height));
}

// The ring is a full disc in its color with a smaller face over it. At size 176 the ring is 4
// units wide, so a face of radius 84 covers a disc of radius 88. Sizes of 48 to 96 get 3 units,
// smaller ones 2.
void DrawAvatar(ImVec2 position, float size, Avatar avatar, d3d::Texture photo, int ringColor) {
  const float ring = size < 48 ? 2 : size <= 96 ? 3 : 4;
  const ImVec2 center = ui::Snap(Square(position, size).Center());
  // Clamped while still signed: -1 becomes 0 and 9 becomes 5. Cast first, -1 would turn into a
  // huge index.
  const auto index = static_cast<size_t>(std::clamp(ringColor, 0, static_cast<int>(kRingColors.size()) - 1));
  ImGui::GetWindowDrawList()->AddCircleFilled(center, Scaled(size / 2), kRingColors[index], 64);
  // A whole radius keeps the ring equally thick all round at any scale.
  DrawFace(Rect::At(center, {}).Grown(ui::Snap(Scaled(size / 2 - ring))), avatar, photo);
}

// Lays the tiles out in one row, in the table's order. Sizes of 72 with gaps of 28 put them 100
// units apart and make the row 6 * 72 + 5 * 28 = 572 units wide.
std::optional<Avatar> AvatarPicker(const char* id, ImVec2 position, float tileSize, float gap, Avatar selected,
                                   d3d::Texture photo) {
  const IdScope picker(id);
  std::optional<Avatar> pressed;
  for (size_t index = 0; index < kAvatars.size(); ++index) {
    const IdScope tile(index);
    const auto avatar = static_cast<Avatar>(index);
    // A press on the tile that is already selected is reported as well, so the caller can act on a
    // second press of the photo tile.
    if (AvatarTile(position, tileSize, avatar, avatar == selected, photo)) pressed = avatar;
    position.x += Scaled(tileSize + gap);
  }
  return pressed;
}

// The number returned is the index that DrawAvatar takes as its ring color. A selection out of
// range is not clamped here: no swatch then carries the check.
std::optional<int> ColorPicker(const char* id, ImVec2 position, int selected) {
  constexpr float kGap = 20;
  const IdScope picker(id);
  std::optional<int> pressed;
  for (size_t index = 0; index < kRingColors.size(); ++index) {
    const IdScope swatch(index);
    const auto number = static_cast<int>(index);
    if (Swatch(position, kRingColors[index], number == selected)) pressed = number;
    position.x += Scaled(kSwatchSize + kGap);
  }
  return pressed;
}

}  // namespace launcher
