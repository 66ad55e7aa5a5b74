/*
 * Drives a running launcher through scenes that call the ui:: functions directly, then checks what
 * was measured, drawn or pressed. A test hands ShowScene a lambda, acts through the LauncherDriver
 * base (Click, Press, Type, Frames), and reads back texts, pixels of a Screenshot, or locals that
 * the lambda captured. Because those captures are mostly by reference and the scene is drawn again
 * on later frames, a local changed in the test body takes effect in the live scene. Focus, the
 * editing row and the pad glyphs are ui state that outlasts a frame, so the order of the steps
 * within a test matters.
 */
#include <gmock/gmock.h>

#include <set>

#include "launcher/ui/ui.h"
#include "platform/system.h"
#include "tests/support/launcher/launcher_driver.h"

namespace launcher {
namespace {

using test::PixelAt;

// The lowest byte of the second colour, 0xE8, stops at 0xFF: lightening saturates a channel
// instead of wrapping it, and leaves alpha alone.
static_assert(ui::Lighten(0xFF272222) == 0xFF2D2727 && ui::Lighten(0xFF1FD2E8) == 0xFF24F1FF);
// 0.05 of 255 is 12.75, which must round to 13 (0x0D) and not be cut to 12. A factor above 1 ends
// at full alpha.
static_assert(ui::WithAlpha(0xFFFFFFFF, 0.05f) == 0x0DFFFFFF && ui::WithAlpha(0x80123456, 3) == 0xFF123456);

constexpr TextStyle kStyle{Font::Regular, 10};

class KitTest : public testing::Test, public test::LauncherDriver {
 protected:
  // GoogleTest builds a new fixture for each test, so each one begins with a launcher started
  // afresh.
  KitTest() { Start(); }

  std::vector<std::string> Wrap(std::string_view text, float width) {
    // Captured by value because the scene can be drawn again after Wrap has returned. The copied
    // string_view still points at the caller's characters, so pass text that outlives the scene,
    // as literals do.
    ShowScene([=] { ui::DrawWrappedText(kStyle, {10, 10}, width, 1.5f, color::kBright, text); });
    std::vector<std::string> lines;
    for (const DrawnText& line : Texts()) lines.push_back(line.text);
    return lines;
  }
};

TEST_F(KitTest, TextIsMeasuredAndCutByWholeCharacters) {
  EXPECT_FLOAT_EQ(ui::LineHeight({Font::Regular, 16}), 22.784f);
  // Letter spacing is a fraction of the font size: 0.1 of 10 is 1 pixel for each character.
  // "Größe" has 5 characters but 7 bytes, so counting bytes would add 7.
  EXPECT_FLOAT_EQ(ui::TextWidth({Font::Regular, 10, 0.1f}, "Größe"), ui::TextWidth(kStyle, "Größe") + 5);
  EXPECT_EQ(ui::Uppercase("Succès déjà"), "SUCCÈS DÉJÀ");

  // Each text is cut to the width of `room`: at its end, or in its middle for a path.
  using Cut = std::string (*)(const ui::TextStyle&, std::string_view, float);
  // `room` is a text whose measured width becomes the limit, which keeps the cases independent of
  // the font's metrics. "first wwword" in the width of "first …" also loses the space before the
  // ellipsis. An empty room has width 0, and even then the ellipsis itself is returned. The path
  // keeps its last part, "\mods", whole, while a text without separators keeps as much of both
  // ends.
  const struct {
    Cut cut;
    std::string_view text, room, expected;
  } cases[] = {
      {ui::Ellipsize, "fits well", "fits well", "fits well"},
      {ui::Ellipsize, "first wwword", "first …", "first…"},
      {ui::Ellipsize, "ääääääää", "äää…", "äää…"},
      {ui::Ellipsize, "anything", "", "…"},
      {ui::ShortenInTheMiddle, "C:\\Games", "C:\\Games", "C:\\Games"},
      {ui::ShortenInTheMiddle, "C:\\Spiele\\Größe\\mods", "C:\\Spi…\\mods", "C:\\Spi…\\mods"},
      {ui::ShortenInTheMiddle, "äääämmmöööö", "ääää…öööö", "ääää…öööö"},
      {ui::ShortenInTheMiddle, "anything", "", "…"},
  };
  for (const auto& [cut, text, room, expected] : cases) {
    EXPECT_EQ(cut(kStyle, text, ui::TextWidth(kStyle, room)), expected) << text;
  }
}

TEST_F(KitTest, WrappingBreaksAtSpacesNewlinesAndBetweenCharacters) {
  // The width has room for "th" but not for "three", so the whole word moves down, and the two
  // spaces at the break belong to neither line.
  EXPECT_THAT(Wrap("one two  three\nfour", ui::TextWidth(kStyle, "one two th")),
              testing::ElementsAre("one two", "three", "four"));
  // One pixel is narrower than any of these characters. Each line must still take one, whole, or
  // the wrapping would never advance.
  EXPECT_THAT(Wrap("äö€", 1), testing::ElementsAre("ä", "ö", "€"));
  // The empty line between the newlines counts: 3 lines * 10 * 1.5 = 45. Empty text, below, has no
  // line at all.
  EXPECT_FLOAT_EQ(ui::WrappedTextHeight(kStyle, 500, 1.5f, "a\n\nb"), 45);
  EXPECT_FLOAT_EQ(ui::WrappedTextHeight(kStyle, 500, 1.5f, ""), 0);
}

TEST_F(KitTest, EveryIconIsDistinctAndStaysInItsFrame) {
  constexpr float kCell = 112, kSize = 72;
  // Icons are numbered from 1 and laid out 11 to a row. Number 12 gives column 0 and, by integer
  // division, row 1: {30, 30 + 152}.
  const auto corner = [](int n) { return ImVec2{30 + (n - 1) % 11 * kCell, 30 + (n - 1) / 11 * (kCell + 40)}; };
  ShowScene([&] {
    // Goes one past the last icon on purpose: that number must draw next to nothing, so an icon
    // added without raising kIconCount is noticed below.
    for (int n = 1; n <= ui::kIconCount + 1; ++n) {
      ui::DrawIcon(static_cast<Icon>(n), corner(n), kSize, color::kWhite);
      // The small copy starts 84 pixels down, below the 72-pixel frame that is sampled, so it
      // shows in the screenshot without touching the checks.
      ui::DrawIcon(static_cast<Icon>(n), corner(n) + ImVec2{26, 84}, 20, color::kSecondary, 1.75f);
    }
  });
  const RgbaImage sheet = Screenshot("ui-icons");

  std::set<std::vector<bool>> shapes;
  for (int n = 1; n <= ui::kIconCount + 1; ++n) {
    std::vector<bool> inked;
    for (float y = 0; y < kSize; ++y) {
      for (float x = 0; x < kSize; ++x) {
        // Only pure white counts as ink; the blended pixels along an antialiased edge do not.
        inked.push_back(PixelAt(sheet, corner(n) + ImVec2{x, y}) == color::kWhite);
        // An assertion and not an expectation, so that an icon touching its frame stops the test
        // at once instead of reporting pixel after pixel.
        ASSERT_FALSE(inked.back() && (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1)) << "icon " << n;
      }
    }
    // Both directions are checked: a real icon needs more than 100 inked pixels, and the number
    // after the last may not have that many.
    EXPECT_EQ(std::ranges::count(inked, true) > 100, n <= ui::kIconCount) << "icon " << n;
    // The insertion fails when an earlier icon gave exactly the same ink.
    EXPECT_TRUE(shapes.insert(inked).second) << "icon " << n;
  }
}

TEST_F(KitTest, WidgetsLandOnTheirPixels) {
  if (platform::GetEnvironment("SDL_RENDER_DRIVER") == "software") {
    GTEST_SKIP() << "SDL's software renderer rounds edges differently from a graphics card";
  }
  std::string text = "Robin", empty;
  ShowScene([&] {
    for (int kind = 0; kind < 5; ++kind) {
      // The columns reuse the labels "b" and "p", so each needs an ID scope of its own.
      ImGui::PushID(kind);
      const float x = 30 + 150.0f * static_cast<float>(kind);
      ui::Button("b", {x, 30}, {.kind = ButtonKind(kind), .icon = Icon::Folder, .iconAfter = kind == 1}, "Button");
      if (kind < 4)
        ui::PadButton("p", {x, 90}, {.kind = PadButtonKind(kind % 3), .glyph = Action(kind)}, "Pad", kind < 3);
      // Columns 0 to 3 are off, on, mixed and disabled. The probes below expect the knob 15 pixels
      // from x when off, 37 when on and 26, halfway, when mixed.
      if (kind < 4) ui::DrawToggle({x, 160}, kind != 0, kind != 3, kind == 2);
      ImGui::PopID();
    }
    for (int family = 0; family < 4; ++family) {
      ui::SetPadGlyphs(ui::GlyphFamily(family), "View");
      for (int glyph = 0; glyph < 14; ++glyph) {
        ui::DrawPadGlyph(Action(glyph % 7), {30 + 60.0f * glyph, 220 + 40.0f * family}, 28, glyph >= 7);
      }
    }
    // The glyph family is shared state, not an argument of each drawing call, so it is put back
    // after the four rows.
    ui::SetPadGlyphs(ui::GlyphFamily::Xbox, "View");
    ui::ProgressBar({30, 400, 230, 410}, 0.5f, color::kTrack, color::kAccent);
    ui::DashedRect({30, 430, 230, 500}, color::kMuted, 14, 6, 5);
    ui::StrokeRect({250, 430, 350, 500}, color::kWhite);
    ui::DrawChip({380, 445}, "Experimental", true);
    ui::Link("link", {380, 470}, "See more", 14);
    ui::TextField("##name", {30, 520, 330, 568}, text, 15);
    ui::TextField("##motto", {350, 520, 650, 568}, empty, 15, "A hint");
    ui::DrawSvg("<rect width='10' height='10' fill='#FF0000'/>", 10, {700, 430, 800, 500}, true);
  });
  const RgbaImage shot = Screenshot("ui-widgets");

  // The points sit on edges where being one pixel off shows. The bar runs from 30 to 230, so half
  // of it ends between columns 129 and 130. The picture's red is 0xFF0000FF because a Color holds
  // red in its lowest byte.
  const struct {
    ImVec2 at;
    Color expected;
    const char* what;
  } kProbes[] = {
      {{45, 175}, color::kMuted, "knob, off"},
      {{217, 175}, color::kOnAccent, "knob, on"},
      {{356, 175}, color::kSecondary, "knob, mixed"},
      {{495, 175}, color::kDisabled, "knob, disabled"},
      {{129, 405}, color::kAccent, "end of the progress"},
      {{130, 405}, color::kTrack, "after the progress"},
      {{250, 460}, color::kWhite, "left outline"},
      {{348, 460}, color::kWhite, "right outline"},
      {{349, 460}, color::kBackdrop, "beside the outline"},
      {{735, 465}, 0xFF0000FF, "centre of the picture"},
      {{702, 432}, color::kBackdrop, "corner of the round picture"},
  };
  for (const auto& [at, expected, what] : kProbes) EXPECT_EQ(PixelAt(shot, at), expected) << what;
}

TEST_F(KitTest, QuietAndDisabledButtonsAreOutOfThePadsReach) {
  std::vector<std::string> pressed;
  bool value = true;
  ShowScene([&] {
    const auto button = [&](const char* label, float y, ButtonKind kind, bool enabled) {
      if (ui::Button(label, {30, y}, {.kind = kind}, label, enabled)) pressed.push_back(label);
    };
    button("first", 30, ButtonKind::Normal, true);
    button("quiet", 80, ButtonKind::Quiet, true);
    button("disabled", 130, ButtonKind::Accent, false);
    ui::Toggle("##mixed", {30, 180}, value, true, true);
  });
  // "first" is clicked last, which leaves the focus there for the Down key that follows.
  for (const char* label : {"quiet", "disabled", "first"}) Click(label);
  EXPECT_THAT(pressed, testing::ElementsAre("quiet", "first"));

  // Down has to pass over the quiet and the disabled button to reach the switch; otherwise Return
  // would not set `value`.
  Press(SDL_SCANCODE_DOWN);
  value = false;
  // The first press finds `value` false and the second finds it true. Both must leave it true, as
  // the scene keeps passing the switch as mixed.
  for (int press = 0; press < 2; ++press) {
    Press(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(value) << "a mixed switch turns on, whatever its value";
  }
}

TEST_F(KitTest, AnEditingRowTurnsMovesIntoSteps) {
  int value = 0;
  ImGuiID row = 0;
  ShowScene([&] {
    // The ID depends on ImGui's current ID stack, so it is taken inside the scene and kept for the
    // calls outside.
    row = ImGui::GetID("row");
    if (ui::Item("row", {30, 30, 300, 70}).pressed) ui::SetEditing(row);
    value += ui::EditStep(row);
    ui::Item("below", {30, 80, 300, 120});
  });
  ui::RequestFocus(row);
  Settle();
  // Return starts the editing, two Rights add 2, Down neither steps nor leaves the row, and Left
  // takes 1 away: 1 remains.
  for (const SDL_Scancode key :
       {SDL_SCANCODE_RETURN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT}) {
    Press(key);
  }
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(ui::IsEditing(row));
  // The point lies in "below", and pressing elsewhere ends the editing.
  Click(ImVec2{100, 100});
  EXPECT_FALSE(ui::AnyEditing());
}

TEST_F(KitTest, AFocusRequestScrollsToItsItemOrExpires) {
  ImGuiID last = 0;
  ShowScene([&] {
    ui::BeginScrollArea("list", {30, 30, 300, 200});
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    for (int row = 0; row < 20; ++row) {
      const std::string label = "row " + std::to_string(row);
      ui::Button(label.c_str(), origin + ImVec2{0, 40.0f * static_cast<float>(row)}, {}, label);
      last = ImGui::GetID(label.c_str());
    }
    // Gives the area its content height, 20 rows of 40, against 170 visible pixels.
    ImGui::Dummy({1, 800});
    ui::EndScrollArea();
  });
  ui::RequestFocus(last);
  Settle();
  EXPECT_EQ(FocusedText(), "row 19");
  EXPECT_FALSE(Find("row 0"));

  SetKey(SDL_SCANCODE_UP, true);
  SetKey(SDL_SCANCODE_UP, false);
  // Compared with the setting, so the check also holds where animations are turned off.
  EXPECT_EQ(ui::Animating(), ui::AnimationsEnabled()) << "the ring glides";

  // No item has this ID. The request survives three frames, in case its item is still to appear,
  // and is then dropped.
  ui::RequestFocus(12345);
  Frames(3);
  EXPECT_TRUE(ui::FocusRequestPending());
  Frames();
  EXPECT_FALSE(ui::FocusRequestPending());
}

TEST_F(KitTest, ATextFieldLimitsCharactersAndKeepsItsKeys) {
  std::string text;
  int limit = 5;
  std::vector<Action> actions;
  ShowScene([&] {
    ui::TextField("##field", {30, 30, 330, 78}, text, limit);
    for (const Action action : {Action::B, Action::X}) {
      if (ui::ActionPressed(action)) actions.push_back(action);
    }
  });
  Click(ImVec2{200, 54});
  // The limit counts characters: the five that stay take 9 bytes.
  Type("añ€ñañaña");
  EXPECT_EQ(text, "añ€ña");
  Press(SDL_SCANCODE_F);
  Press(SDL_SCANCODE_ESCAPE);
  EXPECT_THAT(actions, testing::ElementsAre(Action::B));

  // 256 bytes, of which the field takes 255 at most: the last character must go whole.
  text.clear();
  for (int i = 0; i < 128; ++i) text += "ñ";
  // Raised above the 128 characters, so that the byte limit is the one that applies.
  limit = 200;
  Click(ImVec2{100, 54});
  Press(SDL_SCANCODE_HOME);
  Press(SDL_SCANCODE_DELETE);
  // The cut goes from 256 to 254 bytes, as 255 would split an "ñ", and Delete removes two more.
  EXPECT_EQ(text.size(), 252u);
  EXPECT_TRUE(text.ends_with("ñ"));
}

}  // namespace
}  // namespace launcher
