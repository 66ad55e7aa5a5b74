/*
 * Shows SDL message boxes, or writes their text to standard error when there is no display or SDL
 * fails. Both public functions build their buttons and pass them to Show, which returns the chosen
 * button's number.
 */
#include "platform/message_box.h"

#include <SDL3/SDL_messagebox.h>

#include <iostream>
#include <span>
#include <string>

#include "platform/system.h"

namespace platform {
namespace {

enum Answer { kSafeAnswer, kYes };

// Enter and Escape both pick the button with these flags, so neither key can confirm a warning by
// accident.
constexpr SDL_MessageBoxButtonFlags kDefaultButton =
    SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

int Show(SDL_MessageBoxFlags kind, const std::string& title, const std::string& text,
         std::span<const SDL_MessageBoxButtonData> buttons) {
  const SDL_MessageBoxData box{kind | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                               nullptr,
                               title.c_str(),
                               text.c_str(),
                               static_cast<int>(buttons.size()),
                               buttons.data()};
  const bool hasDisplay = GetEnvironment("DISPLAY") || GetEnvironment("WAYLAND_DISPLAY");
  // The answer counts only if SDL reports success; otherwise control falls through to standard
  // error and the safe answer.
  if (int answer = kSafeAnswer; hasDisplay && SDL_ShowMessageBox(&box, &answer)) return answer;
  std::cerr << title << ": " << text << std::endl;
  return kSafeAnswer;
}

}  // namespace

void ShowErrorBox(std::string_view title, std::string_view text) {
  constexpr SDL_MessageBoxButtonData kButtons[] = {{kDefaultButton, kSafeAnswer, "OK"}};
  Show(SDL_MESSAGEBOX_ERROR, std::string(title), std::string(text), kButtons);
}

bool AskYesNo(std::string_view title, std::string_view text) {
  constexpr SDL_MessageBoxButtonData kButtons[] = {{0, kYes, "Yes"}, {kDefaultButton, kSafeAnswer, "No"}};
  // Any result other than kYes counts as No.
  return Show(SDL_MESSAGEBOX_WARNING, std::string(title), std::string(text), kButtons) == kYes;
}

}  // namespace platform
