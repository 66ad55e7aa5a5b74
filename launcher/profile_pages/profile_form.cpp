/*
 * Turns what the player typed and picked into a stored profile, and draws the text field the forms
 * share. A picture travels in stages: the file dialog is opened, a later frame takes its answer
 * and decodes it into the form, and saving writes it as a PNG into the profile's folder. Creating
 * and saving both go through ApplyForm(), so they trim and shorten text by the same rules.
 * Failures end up as text in the form's `error`.
 */
#include "launcher/profile_pages/profile_form.h"

#include <fmt/format.h>

#include "base/text.h"
#include "base/utf8.h"
#include "launcher/profile_pages/page_parts.h"
#include "launcher/shell/app.h"
#include "launcher/shell/product.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

using namespace page_parts;
using profile_store::PlayerProfile;
using profile_store::ProfileStore;

constexpr float kFieldGap = 8, kFieldHeight = 48;

// Returns without a picture; the answer arrives in `photoPick`, where PollPhotoDialog() collects
// it.
void BrowsePhoto(App& app) {
  app.profiles.photoPick.ChooseFile(app.window, {"JPG, PNG", "jpg;jpeg;png;bmp;gif;webp;heic"});
}

void LabelValueRow(ImVec2 position, float width, std::string_view label, std::string_view value) {
  ui::DrawText(kFormLabel, position, color::kBody, label);
  TextEndingAt(position.x + width, position.y + ui::LineHeight(kFormLabel) / 2, kFinePrint, color::kMuted, value);
}

// Writes a newly chosen photo. Without a photo on the disk the fox stands in.
Avatar StoreAvatar(const PlayerProfile& profile, const ProfileForm& form, bool hasSavedPhoto) {
  if (form.avatar != Avatar::Photo) return form.avatar;
  // A new photo in the form wins over a saved one. If writing it fails, the result is the fox even
  // when an older photo exists.
  const bool onDisk = form.photo ? WritePng(PhotoFile(profile), *form.photo) : hasSavedPhoto;
  return onDisk ? Avatar::Photo : Avatar::Fox;
}

void ApplyForm(PlayerProfile& profile, const ProfileForm& form, bool hasSavedPhoto) {
  // Trimmed before it is cut, so that leading blanks don't use up the limit.
  profile.name = base::Utf8Prefix(TrimmedName(form), profile_store::kLongestProfileName);
  profile.motto = base::Utf8Prefix(base::Trim(form.motto), kLongestMotto);
  profile.color = form.color;
  profile.avatar = AvatarName(StoreAvatar(profile, form, hasSavedPhoto));
}

}  // namespace

// The result points into `form.name` and is good only until that string changes.
std::string_view TrimmedName(const ProfileForm& form) { return base::Trim(form.name); }

void RefillForm(ProfilesState& state, ProfileForm& form, ProfileForm contents) {
  // The texture has to be moved out before the assignment below, which would release it while this
  // frame's draw list may still refer to it.
  state.retiredTextures.push_back(std::move(form.photoTexture));
  form = std::move(contents);
}

void PollPhotoDialog(ProfilesState& state, ProfileForm& form) {
  const std::optional<std::string> path = state.photoPick.Take();
  if (!path) return;
  // Decoded before the form is touched, so a failure changes nothing but the error, and the
  // earlier photo and avatar stay.
  std::optional<RgbaImage> photo = DecodeImageSquare(platform::ToPath(*path), kPhotoSide);
  if (!photo) {
    form.error = Tr(Text::PhotoUnreadable);
    return;
  }
  form.photoTexture = MakeTexture(*photo);
  form.photo = std::move(photo);
  form.avatar = Avatar::Photo;
  form.error.clear();
}

void ChooseAvatar(App& app, ProfileForm& form, Avatar pressed, bool showsPhoto) {
  // Asks for a file in two cases: there is no photo to show yet, or the photo is already selected
  // and a second press means to replace it. With a photo shown but the owl selected, the press
  // just selects the photo.
  if (pressed == Avatar::Photo && (!showsPhoto || form.avatar == Avatar::Photo)) {
    BrowsePhoto(app);
  } else {
    form.avatar = pressed;
  }
}

void LimitedTextField(const char* id, ImVec2 position, float width, Text label, std::string& value, size_t limit,
                      Text hint) {
  LabelValueRow(position, width, Tr(label), fmt::format("{} / {}", base::Utf8Length(value), limit));
  const float bottom = position.y + LimitedTextFieldHeight();
  ui::TextField(id, {position.x, bottom - Scaled(kFieldHeight), position.x + width, bottom}, value,
                static_cast<int>(limit), Tr(hint));
}

float LimitedTextFieldHeight() { return ui::LineHeight(kFormLabel) + Scaled(kFieldGap + kFieldHeight); }

bool CreateProfileFromForm(ProfileStore& store, ProfileForm& form) {
  // A full copy to go back to, since CreateProfile() may have added to the store before it fails.
  const ProfileStore before = store;
  // The photo needs the new profile's folder, which doesn't exist yet, so the profile starts as
  // the fox until ApplyForm() has written the picture.
  const Avatar untilPhotoIsWritten = form.avatar == Avatar::Photo ? Avatar::Fox : form.avatar;
  PlayerProfile* profile =
      CreateProfile(store, form.name, AvatarName(untilPhotoIsWritten), form.color, kLauncherVersion);
  if (!profile) {
    // One that store.toml does not name would be current for the launcher alone, and each new try would add another.
    if (store.profiles.size() > before.profiles.size()) (void)platform::RemoveTree(store.profiles.back().folder);
    store = before;
    form.error = Format(Text::ProfileNotSaved, platform::ToUtf8(store.root));
    return false;
  }
  ApplyForm(*profile, form, false);
  (void)SaveProfile(store, *profile);  // the profile exists; its motto and photo go with its next save
  return true;
}

bool SaveProfileFromForm(const ProfileStore& store, PlayerProfile& profile, ProfileForm& form, bool hasSavedPhoto) {
  // Changes the profile before the save is known to succeed, and may already write the photo.
  ApplyForm(profile, form, hasSavedPhoto);
  if (SaveProfile(store, profile)) return true;
  form.error = Format(Text::ProfileNotSaved, "profile.toml");
  return false;
}

}  // namespace launcher
