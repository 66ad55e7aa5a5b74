// The page that edits the current profile or makes a new one: a live preview beside the form.

#include <utility>

#include "launcher/profile_pages/page_parts.h"
#include "launcher/profile_pages/profile_form.h"
#include "launcher/shell/app.h"
#include "launcher/shell/product.h"

namespace launcher {
namespace {

using namespace page_parts;
using profile_store::PlayerProfile;

constexpr PadButtonStyle kSaveButton = MainPadButton(24);

// Cancel and delete differ only in kind, so the one height that centers their row beside the save
// button fits both.
constexpr ButtonStyle SideButton(ButtonKind kind) {
  return {.kind = kind, .label = {Font::SemiBold, 16}, .height = 44, .padding = 20, .rounding = 12};
}

// The return page is noted before GoToPage changes the current one. Anything but the profile's own
// page leads back to the list, also when the form is reopened from the edit page itself. An armed
// delete is disarmed, so that it can't carry over to another profile.
void OpenForm(App& app, std::string profileId, ProfileForm contents) {
  app.editReturnPage = app.page == Page::Profile ? Page::Profile : Page::Profiles;
  app.profiles.editProfileId = std::move(profileId);
  app.profiles.deleteArmed = false;
  RefillForm(app.profiles, app.profiles.edit, std::move(contents));
  app.GoToPage(Page::ProfileEdit, true);
}

// One frame of the page.
class EditPage {
 public:
  // Without a profile it makes a new one.
  EditPage(App& app, PlayerProfile* profile) : app_(app), form_(app.profiles.edit), profile_(profile) {
    photo_ = form_.photoTexture.get();
    if (!photo_ && profile_) photo_ = app_.AvatarTexture(*profile_);
  }

  // The preview is drawn before the fields and pickers change the form, so an edit shows in it one
  // frame later. Buttons only reports a command; Run carries it out as the last step, since it may
  // leave profile_ pointing at nothing.
  void Draw(const Rect& area) {
    VerticalRule(area.x0 + Scaled(432), area.y0 + Scaled(28), area.y1 - Scaled(20));
    Preview({area.x0 + Scaled(kPageMargin), area.y0, area.x0 + Scaled(400), area.y1});

    const Rect column{area.x0 + Scaled(472), area.y0, area.x1 - Scaled(kPageMargin), area.y1};
    Row(column.x0, column.y0 + Scaled(20 + kPageTitleHeight / 2))
        .Text(kPageTitle, color::kBright, Tr(profile_ ? Text::EditProfile : Text::CreateProfileCard));
    Fields(column);
    Pickers(column);

    const Rect buttons{column.x0, column.y1 - Scaled(40 + kSaveButton.height), column.x1, column.y1 - Scaled(40)};
    ui::DrawText(kFormError, {column.x0, buttons.y0 - Scaled(12) - ui::LineHeight(kFormError)}, color::kSoftDanger,
                 ui::Ellipsize(kFormError, form_.error, column.Width()));
    Run(Buttons(buttons));
  }

 private:
  enum class Command { None, Save, Cancel, Delete };

  // Shows the form's unsaved name, motto, picture and color, but the level comes from the
  // profile's recorded games. A new profile has none and counts as a gamerscore of 0.
  void Preview(const Rect& column) const {
    constexpr float kPortrait = 176;
    const float center = column.Center().x, width = column.Width();
    DrawAvatar({center - Scaled(kPortrait / 2), column.y0 + Scaled(48)}, kPortrait, form_.avatar, photo_, form_.color);

    const std::string_view name = TrimmedName(form_);
    const char* motto = form_.motto.empty() && !profile_ ? Tr(Text::NewProfilePreview) : form_.motto.c_str();
    const uint32_t gamerscore = profile_ ? AchievementTotals(app_.profiles.profileGames).gamerscore : 0;
    float y = CenteredText(center, column.y0 + Scaled(250), width, {Font::DisplayMedium, 38, 0.015f},
                           name.empty() ? color::kSecondary : color::kBright, name.empty() ? Tr(Text::YourName) : name);
    y = CenteredText(center, y + Scaled(2), width, kParagraph, color::kSecondary, motto);
    CenteredText(center, y + Scaled(18), width, kStrongDetail, color::kBody,
                 Format(Text::ProfileLevel, LevelOf(gamerscore)));
    // Placed from the column's bottom rather than after the texts above, so a motto of several
    // lines doesn't move it.
    CenteredText(center, column.y1 - Scaled(48) - ui::LineHeight(kDetail), width + Scaled(kPageMargin), kDetail,
                 color::kMuted, Tr(Text::EditProfileHelp));
  }

  // Both fields get half of the column less a gap of 20 units. The motto is placed from the right
  // edge, which leaves that gap between them.
  void Fields(const Rect& column) {
    const float width = (column.Width() - Scaled(20)) / 2, top = column.y0 + Scaled(104);
    LimitedTextField("##edit_name", {column.x0, top}, width, Text::ProfileName, form_.name,
                     profile_store::kLongestProfileName, Text::ProfileNameHint);
    LimitedTextField("##edit_motto", {column.x1 - width, top}, width, Text::Motto, form_.motto, kLongestMotto,
                     Text::MottoHint);
  }

  // Returns where the picker under it goes.
  static ImVec2 PickerLabel(const Rect& column, float offset, Text label) {
    const ImVec2 position{column.x0, column.y0 + Scaled(offset)};
    ui::DrawText(kFormLabel, position, color::kBody, Tr(label));
    return {position.x, position.y + ui::LineHeight(kFormLabel) + Scaled(14)};
  }

  void Pickers(const Rect& column) {
    const ImVec2 avatars = PickerLabel(column, 202, Text::ChooseAvatar);
    // The tile shows the photo if there is one and an upload prompt if not; ChooseAvatar is told
    // which of the two was pressed.
    if (const auto pressed = AvatarPicker("##edit_avatars", avatars, 72, 28, form_.avatar, photo_)) {
      ChooseAvatar(app_, form_, *pressed, photo_ != nullptr);
    }
    const ImVec2 colors = PickerLabel(column, 348, Text::RingColor);
    // In a frame without a press the color stays as it was.
    form_.color = ColorPicker("##edit_colors", colors, form_.color).value_or(form_.color);
  }

  // Save stands on the left, followed by a hint while the name is missing. When editing, cancel
  // comes after those and delete takes the right edge; for a new profile there is no delete, and
  // cancel moves to the right edge.
  Command Buttons(const Rect& row) const {
    constexpr ButtonStyle kCancel = SideButton(ButtonKind::Normal);
    constexpr float kGap = 18;
    Command command = Command::None;
    const char* save = Tr(profile_ ? Text::Save : Text::CreateProfileCard);
    // Judged by the trimmed name, the same that the preview shows, so the button and the preview
    // agree on when a name is missing.
    const bool named = !TrimmedName(form_).empty();
    if (ui::PadButton("##save_profile", row.Min(), kSaveButton, save, named).pressed) command = Command::Save;

    Row rest(row.x0 + ui::PadButtonWidth(kSaveButton, save) + Scaled(kGap), row.Center().y);
    if (!named) rest.Text(kDetail, color::kSecondary, Tr(Text::NameNeeded)).Skip(kGap);
    // Growing by a negative amount shrinks the row to the side buttons' height around the same
    // middle.
    const Rect sideRow = row.Grown(0, -Scaled((kSaveButton.height - kCancel.height) / 2));
    const float cancelLeft = profile_ ? rest.X() : row.x1 - ui::ButtonWidth(kCancel, Tr(Text::Cancel));
    if (ui::Button("##cancel_profile", {cancelLeft, sideRow.y0}, kCancel, Tr(Text::Cancel))) command = Command::Cancel;
    if (profile_ && DeleteButton(sideRow)) command = Command::Delete;
    return command;
  }

  // The store's last profile can't be deleted: the button is then quiet and disabled, and a note
  // under it tells why. Its left edge is worked out from the label's width, so the longer or
  // shorter text of the armed state keeps the right edge in place.
  bool DeleteButton(const Rect& row) const {
    const bool onlyProfile = app_.profileStore.profiles.size() < 2;
    if (onlyProfile) {
      TextEndingAt(row.x1, row.y1 + Scaled(8) + ui::LineHeight(kFinePrint) / 2, kFinePrint, color::kMuted,
                   ui::Ellipsize(kFinePrint, Tr(Text::OnlyProfile), row.Width() / 2));
    }
    const ButtonStyle style = SideButton(onlyProfile ? ButtonKind::Quiet : ButtonKind::SoftDanger);
    const char* label = Tr(app_.profiles.deleteArmed ? Text::DeleteProfileAgain : Text::DeleteProfile);
    return ui::Button("##delete_profile", {row.x1 - ui::ButtonWidth(style, label), row.y0}, style, label, !onlyProfile);
  }

  // Only once everything is drawn: creating and deleting move the store's profiles.
  void Run(Command command) {
    switch (command) {
      case Command::Save: return profile_ ? Save() : Create();
      case Command::Cancel: return Leave(app_.editReturnPage);
      case Command::Delete: return Delete();
      case Command::None: return;
    }
  }

  void Leave(Page page) { app_.GoToPage(page, ui::MouseIdle()); }

  // After a failed save the page stays open and the form keeps its photo, so that another try
  // still has it to write. The cached texture is dropped before the result is looked at, in either
  // case.
  void Save() {
    const bool saved = SaveProfileFromForm(app_.profileStore, *profile_, form_, photo_ != nullptr);
    if (form_.photo) app_.ForgetAvatarTexture(profile_->id);
    if (!saved) return;
    form_.photo.reset();
    Leave(app_.editReturnPage);
  }

  // The new profile's id is read from the store after creating, when it is the current one. This
  // leads to the list and not to the return page, so that the list can show the new profile as
  // selected.
  void Create() {
    if (!CreateProfileFromForm(app_.profileStore, form_)) return;
    app_.selectedProfileId = app_.profileStore.current;
    app_.WelcomeNewProfile();
    Leave(Page::Profiles);
  }

  void Delete() {
    bool& armed = app_.profiles.deleteArmed;
    // The exchange flips the flag and yields its old value. The first press finds false, arms and
    // returns; the second finds true, disarms and goes on. After a failure it therefore takes two
    // presses again.
    if (!std::exchange(armed, !armed)) return;

    // A copy, because deleting moves the store's profiles and profile_ can't be read after it.
    const std::string id = profile_->id;
    app_.ForgetAvatarTexture(id);
    if (!DeleteProfile(app_.profileStore, id, kLauncherVersion)) {
      // A failure has two outcomes. If the profile is still in the store, nothing is reloaded and
      // the form shows the error; otherwise the deletion counts as done and the steps below run as
      // after a success.
      if (app_.profileStore.Find(id)) {
        form_.error = Tr(Text::ProfileNotDeleted);
        return;
      }
      // The profile is gone but store.toml still names it: fall back to the same profile as the game will.
      app_.profileStore = profile_store::LoadStore();
    }
    // Another profile is current now, so the achievements and games loaded for the deleted one
    // have to be replaced.
    app_.LoadAchievements();
    app_.LoadProfileGames();
    Leave(Page::Profiles);
  }

  App& app_;
  ProfileForm& form_;
  PlayerProfile* profile_;
  d3d::Texture photo_;  // the newly chosen one, or else the profile's own
};

}  // namespace

// Copies the profile's values into a fresh form, so nothing reaches the store before a save.
// Without a current profile, or with a store that can't be written, the page doesn't open.
void App::EditCurrentProfile() {
  const PlayerProfile* profile = profileStore.FindCurrent();
  if (!profile || profileStore.readOnly) return;
  OpenForm(*this, profile->id,
           {.name = profile->name,
            .motto = profile->motto,
            .avatar = AvatarNamed(profile->avatar),
            .color = profile->color});
}

void App::NewProfile() {
  if (profileStore.readOnly) return;
  // The empty id is what marks the form as a new profile's. The color goes round with the number
  // of profiles: with six colors, an eighth profile gets 7 % 6 = 1.
  OpenForm(*this, "",
           {.avatar = Avatar::Skull, .color = static_cast<int>(profileStore.profiles.size() % kRingColors.size())});
}

// Checks in each frame that the form still fits the store, which can change while the page is
// open. Without a current profile to edit it leaves the page.
void App::ProfileEditPage(const Rect& area) {
  PlayerProfile* current = profileStore.FindCurrent();
  const bool editing = !profiles.editProfileId.empty();
  if (profileStore.readOnly || (editing && !current)) return GoToPage(current ? Page::Profiles : Page::Play, true);
  // Another profile has become current: the form is filled anew from it, and this frame draws
  // nothing.
  if (editing && current->id != profiles.editProfileId) return EditCurrentProfile();

  // Polled before the page is built, because EditPage picks its photo in the constructor and a
  // picture that has just arrived can then show in this frame.
  if (profileDialogMode != ProfileDialogMode::Create) PollPhotoDialog(profiles, profiles.edit);
  EditPage(*this, editing ? current : nullptr).Draw(area);
}

}  // namespace launcher
