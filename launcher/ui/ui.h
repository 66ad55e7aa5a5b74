#pragma once

// The whole kit, for pages.
#include "launcher/ui/animation.h"
#include "launcher/ui/color.h"
#include "launcher/ui/focus.h"
#include "launcher/ui/geometry.h"
#include "launcher/ui/glyphs.h"
#include "launcher/ui/icons.h"
#include "launcher/ui/pictures.h"
#include "launcher/ui/shapes.h"
#include "launcher/ui/text.h"
#include "launcher/ui/widgets.h"

namespace launcher {

using ui::Action;
using ui::ButtonKind;
using ui::ButtonStyle;
using ui::Color;
using ui::Font;
using ui::Icon;
using ui::ItemBits;
using ui::PadButtonKind;
using ui::PadButtonStyle;
using ui::Rect;
using ui::TextStyle;

}  // namespace launcher
