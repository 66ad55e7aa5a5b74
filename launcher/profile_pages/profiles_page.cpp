// "Who's playing?": a card for each profile, and one for making another.

#include <algorithm>

#include "launcher/profile_pages/avatars.h"
#include "launcher/profile_pages/page_parts.h"
#include "launcher/shell/app.h"

namespace launcher {
namespace {

using namespace page_parts;
using profile_store::PlayerProfile;

// The height stays the same however many cards there are; only widths, gaps and avatars give way
// in LayOutCards.
constexpr float kCardHeight = 290, kCardRounding = 18;
constexpr TextStyle kCardName{Font::DisplayMedium, 34, 0.015f};

// The cards share the page's width instead of scrolling. In units.
struct CardLayout {
  float width = 0;
  float gap = 0;
  float avatarSize = 0;
  float rowWidth = 0;
};

// Works in units, not pixels, and needs a count of at least 1 because it divides by it. With a
// page 1280 wide, room is 1200: 4 cards reach the full 240 with gaps of 24, a row of 4 * 264 - 24
// = 1032; 10 cards get (1200 - 216) / 10 = 98.4 each and fill the 1200.
CardLayout LayOutCards(float pageWidth, size_t count) {
  constexpr float kWidest = 240, kGap = 24, kSmallestAvatar = 24, kLargestAvatar = 120;
  const float room = pageWidth - 80;
  const auto cards = static_cast<float>(count);
  // A gap takes at most half of a card's share, which keeps the width positive for any count. With
  // 60 cards in 1200 units, fixed gaps of 24 would need 1416; capped at 10, they leave each card
  // about 10.
  const float gap = std::min(kGap, room / cards / 2);
  const float width = std::min((room - gap * (cards - 1)) / cards, kWidest);
  // The lower bound follows the width once a card is narrower than 24, so the avatar never
  // outgrows its card: a width of 50 gives 24, a width of 15 gives 15. The row has one gap fewer
  // than cards, hence the gap taken off.
  return {.width = width,
          .gap = gap,
          .avatarSize = std::clamp(width - 40, std::min(width, kSmallestAvatar), kLargestAvatar),
          .rowWidth = cards * (width + gap) - gap};
}

// The card is already scaled while the size is in units, so the half size and the top margin are
// scaled here.
Rect AvatarSquare(const Rect& card, float size) {
  return Square({card.Center().x - Scaled(size / 2), card.y0 + Scaled(30)}, size);
}

// Leaves 12 units free on either side of centred text.
float TextRoom(const Rect& card) { return card.Width() - Scaled(24); }

// Returns the top of the line under the name.
float DrawCardName(const Rect& card, const Rect& avatar, Color ink, std::string_view name) {
  // The 18 above and 2 below are repeated in DrawNewCardTitle; change them together, or the cards'
  // texts no longer line up.
  return CenteredText(card.Center().x, avatar.y1 + Scaled(18), TextRoom(card), kCardName, ink, name) + Scaled(2);
}

// Many cards leave "Create profile" too little room: it is drawn smaller before it is cut short, in the name's line.
float DrawNewCardTitle(const Rect& card, const Rect& disc) {
  // The size falls from 34 in steps of 1 and stops at 20; what is still too wide then is left to
  // Ellipsize.
  constexpr float kSmallestSize = 20;
  const char* title = Tr(Text::CreateProfileCard);
  const float room = TextRoom(card);
  TextStyle style = kCardName;
  while (style.size > kSmallestSize && ui::TextWidth(style, title) > room) style.size -= 1;
  // The line is as high as a full-size name even when the title has shrunk, so the hint below it
  // stays level with the status on the other cards.
  const float top = disc.y1 + Scaled(18), line = ui::LineHeight(kCardName);
  ui::DrawCentredText(style, {card.Center().x, top}, color::kBody, ui::Ellipsize(style, title, room), line);
  return top + line + Scaled(2);
}

// The level comes from two places: for the current profile it is worked out from its list of
// games, for the others from the gamerscores read beside that list. PollProfileGames replaces both
// together.
std::string StatusText(const App& app, const PlayerProfile& profile, bool current) {
  const ProfilesState& state = app.profiles;
  if (current) {
    const uint32_t level = LevelOf(AchievementTotals(state.profileGames).gamerscore);
    return Format(Text::ProfileLevel, level) + kDot + Tr(Text::ProfileInUse);
  }
  // A profile without an entry, as before the first reading has arrived, counts as having a
  // gamerscore of 0.
  const auto gamerscore = state.profileGamerscores.find(profile.id);
  const uint32_t level = LevelOf(gamerscore == state.profileGamerscores.end() ? 0 : gamerscore->second);
  return Format(Text::ProfileLevel, level) + kDot + CapitalPlayDate(profile.last_used, state.Now());
}

// The marker's width is first taken from the label's room and then counted in the centring, so
// marker and label are centred as one piece.
void DrawCardFoot(const Rect& card, bool current) {
  const float marker = current ? Scaled(Row::kMarkerWidth) : 0;
  const std::string label =
      ui::Ellipsize(kStrongDetail, Tr(current ? Text::CurrentProfile : Text::SwitchProfile), TextRoom(card) - marker);
  Row row(card.Center().x - (marker + ui::TextWidth(kStrongDetail, label)) / 2,
          card.y1 - Scaled(24) - ui::LineHeight(kStrongDetail) / 2);
  if (current) row.Marker();
  row.Text(kStrongDetail, color::kBody, label);
}

// The section is set first, so that the page opens at the summary whichever section was chosen
// before.
void OpenCurrentProfile(App& app) {
  app.profileSection = ProfileSection::Summary;
  app.GoToPage(Page::Profile, ui::MouseIdle());
}

// Takes input before drawing, so the card shows this frame's focus, selection and hover, and acts
// on a press only at the end.
void ProfileCard(App& app, const Rect& card, float avatarSize, const PlayerProfile& profile) {
  const bool current = profile.id == app.profileStore.current;
  // Every card uses the item name "##card"; the profile's id keeps them apart.
  const IdScope scope(profile.id.c_str());
  // In a read-only store only the current profile's card can be used, since UseProfile would
  // refuse the others.
  const ItemBits bits = ui::Item("##card", card, current || !app.profileStore.readOnly);
  // Focus or a press moves the selection, hovering does not. ActionRow runs later in the frame and
  // already sees the new choice.
  if (bits.focused || bits.pressed) app.selectedProfileId = profile.id;
  const bool selected = profile.id == app.selectedProfileId;
  // The id depends on the scope above, so it has to be asked for while that scope is open.
  if (selected) app.defaultFocusId = ImGui::GetID("##card");

  ui::FillRect(card, selected ? color::kRaisedPanel : ui::LightenIf(bits.hovered, color::kPanel), kCardRounding);
  if (bits.focused) ui::FocusHighlight(card, kCardRounding);
  const Rect avatar = AvatarSquare(card, avatarSize);
  app.DrawProfileAvatar(avatar.Min(), avatarSize, profile);
  CenteredText(card.Center().x, DrawCardName(card, avatar, color::kBright, profile.name), TextRoom(card), kDetail,
               color::kMuted, StatusText(app, profile, current));
  DrawCardFoot(card, current);

  // UseProfile changes which profile is current, so it waits until the card has been drawn with
  // one answer to that question.
  if (!bits.pressed) return;
  if (current) {
    OpenCurrentProfile(app);
  } else {
    app.UseProfile(profile.id);
  }
}

bool NewProfileCard(const Rect& card, float avatarSize) {
  constexpr float kGlyph = 20, kGlyphGap = 8;
  const ItemBits bits = ui::Item("##create", card);
  if (bits.hovered) ui::FillRect(card, ui::WithAlpha(color::kWhite, 0.03f), kCardRounding);
  ui::DashedRect(card, bits.hovered ? color::kMuted : color::kBorder, kCardRounding, 6, 4);
  if (bits.focused) ui::FocusHighlight(card, kCardRounding);

  const Rect disc = AvatarSquare(card, avatarSize);
  // The plus is 40 units at most and shrinks with the avatar size, so it does not stick out of a
  // small disc.
  const float plus = std::min(40.0f, avatarSize);
  ImGui::GetWindowDrawList()->AddCircleFilled(disc.Center(), disc.Width() / 2, color::kFill, 64);
  ui::DrawIcon(Icon::Plus, SquareAround(disc.Center(), plus).Min(), plus, color::kSecondary, 1.75f);

  const float hintTop = DrawNewCardTitle(card, disc);
  // The glyph is only a picture of the button; ProfilesPage asks for the Y press itself.
  const float glyphWidth = ui::PadGlyphWidth(Action::Y, kGlyph) + Scaled(kGlyphGap);
  const std::string hint = ui::Ellipsize(kDetail, Tr(Text::NewPlayer), TextRoom(card) - glyphWidth);
  Row(card.Center().x - (glyphWidth + ui::TextWidth(kDetail, hint)) / 2, hintTop + ui::LineHeight(kDetail) / 2)
      .Glyph(Action::Y, kGlyph)
      .Skip(kGlyphGap)
      .Text(kDetail, color::kMuted, hint);
  return bits.pressed;
}

// Returns the rectangle that the cards take.
Rect CardRow(App& app, const Rect& area) {
  const profile_store::ProfileStore& store = app.profileStore;
  // A read-only store has no card for a new profile, so no place is kept for one. The division
  // turns pixels into units: 1920 at a scale of 1.5 is 1280.
  const CardLayout layout = LayOutCards(area.Width() / ui::Scale(), store.profiles.size() + (store.readOnly ? 0 : 1));
  const Rect row = Rect::At({area.Center().x - Scaled(layout.rowWidth / 2), area.y0 + Scaled(156)},
                            {Scaled(layout.rowWidth), Scaled(kCardHeight)});
  // An index equal to the number of profiles is the place of the "Create profile" card.
  const auto card = [&](size_t index) {
    const float left = row.x0 + static_cast<float>(index) * Scaled(layout.width + layout.gap);
    return Rect{left, row.y0, left + Scaled(layout.width), row.y1};
  };
  for (size_t index = 0; index < store.profiles.size(); ++index) {
    ProfileCard(app, card(index), layout.avatarSize, store.profiles[index]);
  }
  // readOnly is tested first, so that the card is neither drawn nor open to input when no place
  // was counted for it.
  if (!store.readOnly && NewProfileCard(card(store.profiles.size()), layout.avatarSize)) app.NewProfile();
  return row;
}

// For the mouse: a pad does the same with A and X on the cards.
void ActionRow(App& app, ImVec2 position) {
  constexpr PadButtonStyle kMain = MainPadButton(22);
  // Must live until the function returns, to cover every button below.
  const ui::NoNavigation mouseOnly;
  // Find has to succeed here: ProfilesPage replaces an unknown id before the cards are drawn, and
  // a card selects only its own profile.
  const PlayerProfile& selected = *app.profileStore.Find(app.selectedProfileId);
  if (selected.id != app.profileStore.current) {
    if (ui::PadButton("##use", position, kMain, Format(Text::UseProfileOf, selected.name)).pressed) {
      app.UseProfile(selected.id);
    }
    // Leaving here also keeps X from editing while another profile's card is selected, as
    // EditCurrentProfile works on the current one.
    return;
  }

  const char* see = Tr(Text::SeeMyProfile);
  if (ui::PadButton("##see", position, kMain, see).pressed) OpenCurrentProfile(app);
  // Placed by the measured width of the first button, which varies with the language, and lowered
  // because this button is the smaller one.
  const ImVec2 editAt = position + ImVec2{ui::PadButtonWidth(kMain, see) + Scaled(24), Scaled(6)};
  const ItemBits edit =
      ui::PadButton("##edit", editAt, SmallPadButton(Action::X), Tr(Text::EditProfile), !app.profileStore.readOnly);
  if (edit.pressed || PageActionPressed(Action::X)) app.EditCurrentProfile();
}

void DrawFootnote(const Rect& area) {
  constexpr float kIcon = 16, kGap = 8;
  const char* text = Tr(Text::ProfilesAreShared);
  Row(area.Center().x - (Scaled(kIcon + kGap) + ui::TextWidth(kDetail, text)) / 2,
      area.y1 - Scaled(32) - ui::LineHeight(kDetail) / 2)
      .Icon(Icon::Info, kIcon, color::kMuted, 1.8f)
      .Skip(kGap)
      .Text(kDetail, color::kMuted, text);
}

}  // namespace

// The texture is null unless the avatar is a photo that could be decoded.
void App::DrawProfileAvatar(ImVec2 position, float size, const PlayerProfile& profile) {
  DrawAvatar(position, size, AvatarNamed(profile.avatar), AvatarTexture(profile), profile.color);
}

void App::ProfilesPage(const Rect& area) {
  if (!profileStore.FindCurrent()) return GoToPage(Page::Play, true);
  // The selected profile may be gone from the store, or none chosen yet; ActionRow relies on this
  // fallback.
  if (!profileStore.Find(selectedProfileId)) selectedProfileId = profileStore.current;

  const char* title = Tr(Text::WhosPlaying);
  Row(area.Center().x - ui::TextWidth(kPageTitle, title) / 2, area.y0 + Scaled(24 + kPageTitleHeight / 2))
      .Text(kPageTitle, color::kBright, title);
  CenteredText(area.Center().x, area.y0 + Scaled(82), area.Width(), kParagraph, color::kSecondary,
               Tr(Text::WhosPlayingHelp));

  // The cards come first: they may change the selection that ActionRow reads, and their left edge
  // and bottom place its buttons.
  const Rect cards = CardRow(*this, area);
  ActionRow(*this, {cards.x0, cards.y1 + Scaled(34)});
  if (PageActionPressed(Action::Y)) NewProfile();
  DrawFootnote(area);
}

}  // namespace launcher
