#pragma once

#include "launcher/profile_pages/avatars.h"
#include "launcher/ui/text.h"

// What the first profile's dialog and the edit page share.
namespace launcher {

class App;

inline constexpr size_t kLongestMotto = 40;  // characters

inline constexpr ui::TextStyle kFormLabel{ui::Font::SemiBold, 15};
inline constexpr ui::TextStyle kFormError{ui::Font::Medium, 13};

// Without the blanks around it. A profile needs one that is not empty.
[[nodiscard]] std::string_view TrimmedName(const ProfileForm& form);

// Puts new contents into a form whose photo this frame may already have drawn.
void RefillForm(ProfilesState& state, ProfileForm& form, ProfileForm contents = {});

// Takes the file dialog's answer, if one has come. A picture that can't be read leaves the choice as it was.
void PollPhotoDialog(ProfilesState& state, ProfileForm& form);

// Acts on a pressed avatar tile. The photo tile goes back to the photo it shows, or else asks for one.
void ChooseAvatar(App& app, ProfileForm& form, Avatar pressed, bool showsPhoto);

// The label with a count of characters, and the field below it.
void LimitedTextField(const char* id, ImVec2 position, float width, Text label, std::string& value, size_t limit,
                      Text hint);
// In pixels.
[[nodiscard]] float LimitedTextFieldHeight();

// Makes the form's profile the store's current one. On failure the store is as it was and the form holds the error.
[[nodiscard]] bool CreateProfileFromForm(profile_store::ProfileStore& store, ProfileForm& form);
// On failure the form holds the error, and only the profile in memory has changed.
[[nodiscard]] bool SaveProfileFromForm(const profile_store::ProfileStore& store, profile_store::PlayerProfile& profile,
                                       ProfileForm& form, bool hasSavedPhoto);

}  // namespace launcher
