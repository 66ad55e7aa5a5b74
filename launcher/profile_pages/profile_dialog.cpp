// The two dialogs that can't be dismissed: making the first profile, and choosing whose saves to keep.

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "base/utf8.h"
#include "launcher/profile_pages/page_parts.h"
#include "launcher/profile_pages/profile_form.h"
#include "launcher/shell/app.h"
#include "launcher/shell/page_frame.h"
#include "launcher/shell/product.h"
#include "platform/user_name.h"

namespace launcher {
namespace {

using namespace page_parts;
using profile_store::Keep;

// Centres a card around content of that height in pixels, and returns the content's rectangle.
Rect DrawCard(const Rect& area, float contentWidth, float contentHeight, float margin) {
  // The width and margin come unscaled, but the height is already in pixels because the callers
  // add up measured text. Scaling it here would apply the display scale twice.
  const ImVec2 size{Scaled(contentWidth), contentHeight};
  const Rect content = Rect::At(ui::Snap(area.Center() - size / 2), size);
  // The panel reaches past the content by the margin on each side, so callers can hang their
  // buttons on the returned rectangle's lower corners and still keep the margin.
  ui::Panel(content.Grown(Scaled(margin)), color::kPanel, color::kHairline, 18);
  return content;
}

// Draws the form from top to bottom with `y_` as the cursor. An object lasts for one frame, so
// what must survive lives in the ProfileForm it refers to. ContentHeight() has to add up the same
// gaps and heights as the drawing methods; changing one without the other shifts the button
// against the rest.
class CreateProfileDialog {
 public:
  explicit CreateProfileDialog(App& app) : app_(app), form_(app.profiles.newProfile) {}

  // True when the player asks for the profile.
  bool Draw(const Rect& area, bool firstFrame) {
    // The card goes behind everything else and is centred, so its height must be known before the
    // parts have moved the cursor.
    content_ = DrawCard(area, kWidth, ContentHeight(), 32);
    y_ = content_.y0;
    Header();
    NameField(firstFrame);
    Pickers();
    // Left by a failed creation or an unreadable photo. ContentHeight() adds the line and 12 units
    // above the button's gap of 30; as the text starts 16 down, 26 remain between it and the
    // button.
    if (!form_.error.empty()) {
      ui::DrawText(kFormError, {content_.x0, y_ + Scaled(16)}, color::kSoftDanger,
                   ui::Ellipsize(kFormError, form_.error, content_.Width()));
    }
    return CreateButton();
  }

 private:
  static constexpr float kWidth = 536, kPortrait = 72, kHeadingIndent = 92, kTile = 64;
  static constexpr float kSubtitleGap = 4, kHeaderGap = 28, kSectionGap = 26, kLabelGap = 12, kButtonGap = 30;
  static constexpr TextStyle kTitle{Font::DisplayMedium, 30, 0.015f};
  static constexpr PadButtonStyle kButton = MainPadButton(22, 52);

  static float HeadingHeight() {
    return ui::LineHeight(kTitle) + Scaled(kSubtitleGap) +
           ui::WrappedTextHeight(kParagraph, Scaled(kWidth - kHeadingIndent), kParagraphStep,
                                 Tr(Text::CreateProfileHelp));
  }

  // The help text wraps differently in each language, so either the heading or the portrait can be
  // the taller; the shorter is centred on it.
  static float HeaderHeight() { return std::max(HeadingHeight(), Scaled(kPortrait)); }

  // Two labelled pickers give two labels, each with 26 units above and 12 below. The error counts
  // only while there is one, so the card grows when it appears.
  float ContentHeight() const {
    const float labels = 2 * (ui::LineHeight(kFormLabel) + Scaled(kSectionGap + kLabelGap));
    const float error = form_.error.empty() ? 0 : ui::LineHeight(kFormError) + Scaled(kLabelGap);
    return HeaderHeight() + LimitedTextFieldHeight() + labels + error +
           Scaled(kHeaderGap + kTile + kSwatchSize + kButtonGap + kButton.height);
  }

  void Header() {
    const float middle = y_ + HeaderHeight() / 2;
    DrawAvatar({content_.x0, middle - Scaled(kPortrait / 2)}, kPortrait, form_.avatar, form_.photoTexture.get(),
               form_.color);
    const ImVec2 heading{content_.x0 + Scaled(kHeadingIndent), middle - HeadingHeight() / 2};
    ui::DrawText(kTitle, heading, color::kBright, Tr(Text::CreateYourProfile));
    ui::DrawWrappedText(kParagraph, {heading.x, heading.y + ui::LineHeight(kTitle) + Scaled(kSubtitleGap)},
                        Scaled(kWidth - kHeadingIndent), kParagraphStep, color::kSecondary,
                        Tr(Text::CreateProfileHelp));
    y_ += HeaderHeight() + Scaled(kHeaderGap);
  }

  void NameField(bool takeFocus) {
    // ImGui gives this focus to the next item submitted, so the call must stay directly before the
    // field.
    if (takeFocus) ImGui::SetKeyboardFocusHere();
    LimitedTextField("##profile_name", {content_.x0, y_}, content_.Width(), Text::ProfileName, form_.name,
                     profile_store::kLongestProfileName, Text::ProfileNameHint);
    y_ += LimitedTextFieldHeight();
  }

  // Draws the label, and returns where a picker of that height goes.
  ImVec2 Section(Text label, float pickerHeight) {
    y_ += Scaled(kSectionGap);
    ui::DrawText(kFormLabel, {content_.x0, y_}, color::kBody, Tr(label));
    const ImVec2 picker{content_.x0, y_ + ui::LineHeight(kFormLabel) + Scaled(kLabelGap)};
    y_ = picker.y + Scaled(pickerHeight);
    return picker;
  }

  void Pickers() {
    const ImVec2 avatars = Section(Text::ChooseAvatar, kTile);
    if (const auto pressed = AvatarPicker("##avatars", avatars, kTile, 20, form_.avatar, form_.photoTexture.get())) {
      // The last argument is true once a picture has been decoded into the form. Until then a
      // press on the photo tile opens the file dialog instead of selecting it.
      ChooseAvatar(app_, form_, *pressed, form_.photo.has_value());
    }
    form_.color = ColorPicker("##colors", Section(Text::ProfileColor, kSwatchSize), form_.color).value_or(form_.color);
  }

  bool CreateButton() const {
    const char* label = Tr(Text::CreateProfileButton);
    // Placed from the content's lower right corner, not from `y_`, so the gap above it is whatever
    // ContentHeight() left.
    const ImVec2 position{content_.x1 - ui::PadButtonWidth(kButton, label), content_.y1 - Scaled(kButton.height)};
    const bool named = !TrimmedName(form_).empty();
    const float hintEnd = position.x - Scaled(14);
    // The hint ends 14 units left of the button. In a language where it would start outside the
    // content it is left out, not cut.
    if (!named && hintEnd - ui::TextWidth(kDetail, Tr(Text::NameNeeded)) >= content_.x0) {
      TextEndingAt(hintEnd, position.y + Scaled(kButton.height / 2), kDetail, color::kSecondary, Tr(Text::NameNeeded));
    }
    return ui::PadButton("##create_profile", position, kButton, label, named).pressed;
  }

  App& app_;
  ProfileForm& form_;
  Rect content_;
  float y_ = 0;
};

std::optional<Keep> KeepButtons(const Rect& content, const ButtonStyle& style, bool takeFocus) {
  ButtonStyle accent = style;
  accent.kind = ButtonKind::Accent;
  accent.label = {Font::Bold, 15};
  const char* profiles = Tr(Text::KeepProfileSaves);
  const char* installations = Tr(Text::KeepInstallationSaves);
  // Measured with the accent style, whose bold label has a width of its own; the other button is
  // then placed 10 units to its left.
  const ImVec2 right{content.x1 - ui::ButtonWidth(accent, profiles), content.y1 - Scaled(style.height)};
  const ImVec2 left{right.x - Scaled(10) - ui::ButtonWidth(style, installations), right.y};

  // The ID is hashed from the same text, in the same window, as the button's below. If the two
  // strings differ, the focus request misses the button.
  if (takeFocus) ui::RequestFocus(ImGui::GetID("##keep_profile"));
  std::optional<Keep> choice;
  // The harmless one comes first: ImGui gives a new popup's focus to its first item.
  if (ui::Button("##keep_profile", right, accent, profiles)) choice = Keep::Profile;
  if (ui::Button("##keep_installation", left, style, installations)) choice = Keep::Installation;
  return choice;
}

std::optional<Keep> KeepChoiceDialog(const Rect& area, bool firstFrame) {
  constexpr float kWidth = 504, kMargin = 28, kTitleStep = 1.15f;
  constexpr TextStyle kTitle{Font::DisplayMedium, 28, 0.015f};
  constexpr ButtonStyle kButton{.height = 46, .padding = 18, .rounding = 8};

  const std::string title = Format(Text::SavesConflictTitle, kGameTitle);
  const char* body = Tr(Text::SavesConflictBody);
  const float width = Scaled(kWidth);
  // Title and body are measured with the width and step they are drawn with. The card then adds 28
  // for the gap and 46 for the buttons, which hang on its bottom edge.
  const float bodyOffset = ui::WrappedTextHeight(kTitle, width, kTitleStep, title) + Scaled(12);
  const float textHeight = bodyOffset + ui::WrappedTextHeight(kParagraph, width, kParagraphStep, body);

  const Rect content = DrawCard(area, kWidth, textHeight + Scaled(kMargin + kButton.height), kMargin);
  ui::DrawWrappedText(kTitle, content.Min(), width, kTitleStep, color::kBright, title);
  ui::DrawWrappedText(kParagraph, {content.x0, content.y0 + bodyOffset}, width, kParagraphStep, color::kSecondary,
                      body);
  return KeepButtons(content, kButton, firstFrame);
}

}  // namespace

void App::OpenFirstProfileDialog() {
  profileDialogMode = ProfileDialogMode::Create;
  // Makes the next ProfileDialog() open the popup and treat that frame as the first, which puts
  // the keyboard focus into the name field.
  profiles.profileDialogShown = false;
  const std::string user = platform::UserName();
  const std::string_view suggestion = base::Utf8Prefix(base::Trim(user), profile_store::kLongestProfileName);
  // The suggestion only views into `user`, so it is copied into the form. The fields not named
  // here take their defaults, which also drops an earlier photo and error.
  RefillForm(profiles, profiles.newProfile, {.name = std::string(suggestion)});
}

void App::ProfileDialog(ImVec2 size) {
  if (profileDialogMode == ProfileDialogMode::None) return;
  // Comes before the drawing because a new photo replaces the form's texture at once, and the old
  // one must not have been drawn in this frame.
  if (profileDialogMode == ProfileDialogMode::Create) PollPhotoDialog(profiles, profiles.newProfile);
  const FullWindowModal modal("##profiles", !profiles.profileDialogShown, size);
  if (!modal) return;
  // The flag is set only once the modal is up, so a frame in which it doesn't open asks for it
  // again. The exchange yields true for `firstFrame` once per opening.
  const bool firstFrame = !std::exchange(profiles.profileDialogShown, true);

  const Rect area = AboveFooter(size);
  ui::FillRect(area, color::kModalDim);
  if (profileDialogMode == ProfileDialogMode::KeepWhichSaves) {
    if (const std::optional<Keep> keep = KeepChoiceDialog(area, firstFrame)) {
      // Cleared before the copy, so that a mode set by the copy would not be overwritten.
      profileDialogMode = ProfileDialogMode::None;
      CopyInstallationIntoProfile(*keep);
    }
  } else if (CreateProfileDialog(*this).Draw(area, firstFrame) &&
             CreateProfileFromForm(profileStore, profiles.newProfile)) {
    profileDialogMode = ProfileDialogMode::None;
    // The form's photo has been drawn in this frame, so the form is emptied through RefillForm(),
    // which keeps the texture alive. After a failed creation this branch is skipped, and the form
    // stays with its input and error.
    RefillForm(profiles, profiles.newProfile);
    WelcomeNewProfile();
  }
  RedrawFooter(size);
  // Must run while `modal` is still in scope, as ImGui closes the popup being drawn. The mode is
  // read again here because either branch above may have cleared it.
  if (profileDialogMode == ProfileDialogMode::None) ImGui::CloseCurrentPopup();
}

}  // namespace launcher
