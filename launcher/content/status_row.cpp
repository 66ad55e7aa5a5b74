/*
 * Draws a row from the top down: the line heights of the fonts give the tops of the two texts and
 * the lower rule, the mark goes midway between the rules, and title and status are shortened to
 * the width left beside it.
 */
#include "launcher/content/status_row.h"

namespace launcher {

using ui::Scaled;

float DrawStatusRow(const StatusRow& row, ImVec2 position, float width) {
  constexpr float kPadding = 14, kMarkSize = 22;
  const TextStyle statusStyle{Font::Regular, row.statusSize};
  const float titleTop = position.y + Scaled(kPadding);
  const float statusTop = titleTop + ui::LineHeight(StatusRow::kTitle) + Scaled(2);
  const float bottom = statusTop + ui::LineHeight(statusStyle) + Scaled(kPadding);
  for (const float y : {position.y, bottom}) {
    ui::FillRect(Rect::At({position.x, y}, {width, ui::Hairline()}), color::kHairline);
  }

  const float middle = (position.y + bottom) / 2, half = Scaled(kMarkSize) / 2;
  if (row.mark == Icon::None) {
    // The spinner is placed by its centre, the icon below by its top left corner.
    ui::DrawSpinner({position.x + half, middle}, 8);
  } else {
    ui::DrawIcon(row.mark, {position.x, middle - half}, kMarkSize, row.markColor,
                 row.mark == Icon::Check ? 2.2f : 1.9f);
  }

  const float indent = Scaled(StatusRow::kTextIndent);
  ui::DrawText(StatusRow::kTitle, {position.x + indent, titleTop}, color::kBright,
               ui::Ellipsize(StatusRow::kTitle, row.title, width - indent));
  ui::DrawText(statusStyle, {position.x + indent, statusTop}, row.statusColor,
               ui::Ellipsize(statusStyle, row.status, width - indent));
  // Given as the next row's position, this makes the two rows share one rule.
  return bottom;
}

}  // namespace launcher
