/*
 * Maps icons to SVG elements without the outer svg tag, the colour or the stroke width, which
 * RasterizeIcon() in pictures.cpp puts around them before nanosvg parses the whole. The views
 * point at string literals, so they stay valid for the whole run. DrawIcon() caches its textures
 * by icon and stops at an empty view.
 */
#include "launcher/ui/icons.h"

namespace launcher::ui {

// Drawn in white within a margin of 2 to 3 units. A dot is a very short line, which its round caps widen.
std::string_view IconMarkup(Icon icon) {
  // Without a default label, a compiler that warns of unhandled enumerators points at an icon that
  // has no case.
  switch (icon) {
    case Icon::None: break;
    case Icon::Play: return "<path d='M7.5 4.6L19.6 12L7.5 19.4Z'/>";
    case Icon::Trophy:
      // The cup's arc spans 10 units at radius 5, a half circle that reaches down to 9.5 + 5 =
      // 14.5, where the stem begins.
      return "<path d='M7 3.5H17V9.5A5 5 0 0 1 7 9.5Z'/><path d='M7 5.5H3.2V7Q3.2 10.8 7.3 11.3'/>"
             "<path d='M17 5.5H20.8V7Q20.8 10.8 16.7 11.3'/><path d='M12 14.5V17.8'/>"
             "<path d='M7.6 20.8L8.8 17.8H15.2L16.4 20.8Z'/>";
    case Icon::Gamepad:
      return "<path d='M7.4 5.5H16.6Q20 5.5 20.8 9L22 15.4Q22.4 18.8 19.6 19Q18.2 19 17.2 17.8L15.6 16H8.4L6.8 17.8"
             "Q5.8 19 4.4 19Q1.6 18.8 2 15.4L3.2 9Q4 5.5 7.4 5.5Z'/><path d='M8.2 8.8V12.6M6.3 10.7H10.1'/>"
             "<path d='M14.8 11.9h.2M17.2 9.5h.2'/>";
    case Icon::Sliders:
      // The lines leave gaps for the knobs, as an outlined circle would let them show through: the
      // first stops at 15 - 2.2 = 12.8 and goes on at 17.2. Move a knob and its gap together.
      return "<path d='M3 5.5H12.8M17.2 5.5H21M3 12H5.8M10.2 12H21M3 18.5H11.3M15.7 18.5H21'/>"
             "<circle cx='15' cy='5.5' r='2.2'/><circle cx='8' cy='12' r='2.2'/><circle cx='13.5' cy='18.5' r='2.2'/>";
    case Icon::Reload: return "<path d='M20.2 14.2A8.5 8.5 0 1 1 18 6L20.5 8.6'/><path d='M20.5 3.8V8.6H15.7'/>";
    // Reload mirrored, each x becoming 24 - x, which also turns the arc's sweep flag from 1 to 0.
    case Icon::Reset: return "<path d='M3.8 14.2A8.5 8.5 0 1 0 6 6L3.5 8.6'/><path d='M3.5 3.8V8.6H8.3'/>";
    case Icon::Heart:
      return "<path d='M12 20.3C7 16.8 2.8 13.4 2.8 9.1C2.8 6.2 5 4.2 7.6 4.2C9.5 4.2 11 5.2 12 6.9"
             "C13 5.2 14.5 4.2 16.4 4.2C19 4.2 21.2 6.2 21.2 9.1C21.2 13.4 17 16.8 12 20.3Z'/>";
    case Icon::Emblem:
      // The lower-case l is relative: the four diagonals meet the outer ring at 45 degrees, 4.6
      // units from the centre on both axes.
      return "<circle cx='12' cy='12' r='6.5'/><circle cx='12' cy='12' r='4'/>"
             "<path d='M3.5 20.5l3.9-3.9M20.5 20.5l-3.9-3.9M16.6 7.4l3-3M7.4 7.4l-3-3'/>"
             "<circle cx='20.2' cy='3.8' r='1'/><circle cx='3.8' cy='3.8' r='1'/>";
    case Icon::Check: return "<path d='M4.5 12.8L9.5 17.6L19.5 6.8'/>";
    // The four arrows are one shape turned, so a change to one belongs in the others too.
    case Icon::ArrowRight: return "<path d='M4.5 12H19.5M13.5 6L19.5 12L13.5 18'/>";
    case Icon::ArrowLeft: return "<path d='M19.5 12H4.5M10.5 6L4.5 12L10.5 18'/>";
    case Icon::ArrowUp: return "<path d='M12 19.5V4.5M6 10.5L12 4.5L18 10.5'/>";
    case Icon::ArrowDown: return "<path d='M12 4.5V19.5M6 13.5L12 19.5L18 13.5'/>";
    case Icon::ChevronDown: return "<path d='M5.5 8.8L12 15.3L18.5 8.8'/>";
    case Icon::Padlock:
      return "<rect x='4.5' y='10.5' width='15' height='10.5' rx='2.4'/><path d='M8 10.5V7.2A4 4 0 0 1 16 7.2V10.5'/>"
             "<path d='M12 14.7V16.8'/>";
    case Icon::SignOut:
      return "<path d='M10 3.5H6.2Q3.8 3.5 3.8 5.9V18.1Q3.8 20.5 6.2 20.5H10'/>"
             "<path d='M9.5 12H20.8M16.3 7.5L20.8 12L16.3 16.5'/>";
    case Icon::Disc: return "<circle cx='12' cy='12' r='9.4'/><circle cx='12' cy='12' r='2.6'/>";
    case Icon::Folder:
      return "<path d='M2.8 6.6Q2.8 4.5 4.9 4.5H9L11.4 7.4H19.1Q21.2 7.4 21.2 9.5V17.4Q21.2 19.5 19.1 19.5H4.9"
             "Q2.8 19.5 2.8 17.4Z'/>";
    case Icon::Drive:
      return "<path d='M2.8 12.8L5.6 5.8Q6.1 4.5 7.5 4.5H16.5Q17.9 4.5 18.4 5.8L21.2 12.8V17.5Q21.2 19.5 19.2 19.5H4.8"
             "Q2.8 19.5 2.8 17.5Z'/><path d='M2.8 12.8H21.2M17 16.2h.2'/>";
    case Icon::Upload:
      return "<path d='M3.5 14.5V18.2Q3.5 20.5 5.8 20.5H18.2Q20.5 20.5 20.5 18.2V14.5'/>"
             "<path d='M12 15.2V3.6M7.4 8.2L12 3.6L16.6 8.2'/>";
    case Icon::Alert: return "<circle cx='12' cy='12' r='9.4'/><path d='M12 7.4V12.6M12 16.3v.2'/>";
    case Icon::Mouse: return "<rect x='5.8' y='2.6' width='12.4' height='18.8' rx='6.2'/><path d='M12 6.8V10.2'/>";
    case Icon::Keyboard:
      return "<rect x='1.8' y='5.2' width='20.4' height='13.6' rx='2.6'/>"
             "<path d='M6 9.8h.2M9.9 9.8h.2M13.9 9.8h.2M17.8 9.8h.2M7.8 14.6H16.2'/>";
    // The PlayStation face buttons use this icon and the next three; Close is the same cross, but
    // larger.
    case Icon::Cross: return "<path d='M6.2 6.2L17.8 17.8M17.8 6.2L6.2 17.8'/>";
    case Icon::Circle: return "<circle cx='12' cy='12' r='7.8'/>";
    case Icon::Square: return "<rect x='5' y='5' width='14' height='14' rx='1.2'/>";
    case Icon::Triangle: return "<path d='M12 3.8L20.2 18H3.8Z'/>";
    case Icon::Package:
      // The last line joins the middles of two edges of the lid: (3.4 + 12) / 2 = 7.7 and (12 +
      // 20.6) / 2 = 16.3.
      return "<path d='M12 2.5L20.6 7.1V16.9L12 21.5L3.4 16.9V7.1Z'/>"
             "<path d='M3.4 7.1L12 11.8L20.6 7.1M12 11.8V21.5M7.7 4.8L16.3 9.45'/>";
    case Icon::Bin:
      // The space at the end of the second literal parts two numbers: joined without it, 13.9 and
      // 10.8 would read as 13.910 and .8.
      return "<path d='M3.6 6.5H20.4M9 6.5V4.4Q9 3 10.4 3H13.6Q15 3 15 4.4V6.5'/>"
             "<path d='M5.6 6.5L6.5 19.2Q6.7 21 8.5 21H15.5Q17.3 21 17.5 19.2L18.4 6.5M10.1 10.8V16.6M13.9 "
             "10.8V16.6'/>";
    case Icon::Guitar:
      // Drawn upright, then turned by 40 degrees about the centre, so the neck may start at the
      // frame's edge: (12, 0) lands near (19.7, 2.8).
      return "<g transform='rotate(40 12 12)'><path d='M12 10.6C14.6 10.2 16 11.4 15.9 13.2C15.8 14.4 15.2 15 15.4 15.9"
             "C15.7 17 17.2 17.6 17.2 19.8C17.2 22.4 14.9 23.6 12 23.6C9.1 23.6 6.8 22.4 6.8 19.8"
             "C6.8 17.6 8.3 17 8.6 15.9C8.8 15 8.2 14.4 8.1 13.2C8 11.4 9.4 10.2 12 10.6Z'/>"
             "<path d='M12 15.6V0M10.4 20H13.6M10.1 0.7H13.9M10.1 3.6H13.9'/></g>";
    case Icon::Drum:
      return "<ellipse cx='12' cy='12.2' rx='9' ry='3.2'/>"
             "<path d='M3 12.2V18.3A9 3.2 0 0 0 21 18.3V12.2M8.4 15.2V21.2M15.6 15.2V21.2'/>"
             "<path d='M5.4 1.8L16 6.6M18.6 1.8L8 6.6'/>";
    case Icon::Camera:
      return "<path d='M2.6 9.2Q2.6 7 4.8 7H7.4L9.2 4.2H14.8L16.6 7H19.2Q21.4 7 21.4 9.2V17.6Q21.4 19.8 19.2 19.8H4.8"
             "Q2.6 19.8 2.6 17.6Z'/><circle cx='12' cy='13' r='3.4'/>";
    case Icon::Close: return "<path d='M4.8 4.8L19.2 19.2M19.2 4.8L4.8 19.2'/>";
    case Icon::ChevronUp: return "<path d='M5.5 15.2L12 8.7L18.5 15.2'/>";
    case Icon::Pencil:
      // As in the bin, the space before the break keeps 18 and 10 apart.
      return "<path d='M3.4 20.6L4.6 15.4L16 4Q17.4 2.6 18.8 4L20 5.2Q21.4 6.6 20 8L8.6 19.4Z'/><path d='M14 6L18 "
             "10'/>";
    case Icon::Pin: return "<path d='M7.6 3H16.4M9.2 3V9.4L5.8 13.2V15.4H18.2V13.2L14.8 9.4V3M12 15.4V21.4'/>";
    // Alert upside down, each y becoming 24 - y, so the dot at 16.3 to 16.5 lands at 7.5 to 7.7.
    case Icon::Info: return "<circle cx='12' cy='12' r='9.4'/><path d='M12 11.4V16.6M12 7.5v.2'/>";
    case Icon::Plus: return "<path d='M12 4.6V19.4M4.6 12H19.4'/>";
    case Icon::Clock: return "<circle cx='12' cy='12' r='9.4'/><path d='M12 6.8V12L15.6 14.2'/>";
    case Icon::Flame:
      return "<path d='M12.6 2.4C12.8 6.8 19 9 19 14.8C19 18.8 15.9 21.6 12 21.6C8.1 21.6 5 18.8 5 14.9"
             "C5 12.8 5.8 11.1 7.1 9.7C7.5 11 8.2 11.9 9.3 12.3C8.4 8.4 9.6 4.8 12.6 2.4Z'/>";
    case Icon::ChevronRight: return "<path d='M8.8 5.5L15.3 12L8.8 18.5'/>";
    case Icon::ChevronLeft: return "<path d='M15.2 5.5L8.7 12L15.2 18.5'/>";
    case Icon::Microphone:
      // The arc spans 13.6 units at radius 6.8, so its lowest point is 11 + 6.8 = 17.8, where the
      // stand begins.
      return "<rect x='8.8' y='2.4' width='6.4' height='11.8' rx='3.2'/>"
             "<path d='M5.2 11A6.8 6.8 0 0 0 18.8 11M12 17.8V21.4M8.4 21.4H15.6'/>";
  }
  // Reached by None and by numbers outside the enumeration.
  return {};
}

}  // namespace launcher::ui
