/*
 * Shows modal message boxes without an owner window, and writes the message to standard error when
 * no box can be shown.
 */
#include "platform/message_box.h"

#include <iostream>

#include "platform/windows/win32.h"

namespace platform {
namespace {

int Show(UINT style, std::string_view title, std::string_view text) {
  const int answer = MessageBoxW(nullptr, win32::Wide(text).c_str(), win32::Wide(title).c_str(), style);
  // MessageBoxW returns 0 when it fails.
  if (answer <= 0) std::cerr << title << ": " << text << std::endl;
  return answer;
}

}  // namespace

void ShowErrorBox(std::string_view title, std::string_view text) { Show(MB_ICONERROR | MB_OK, title, text); }

// Only a click on Yes gives true; a box that couldn't be shown counts as No, which is also the
// default button.
bool AskYesNo(std::string_view title, std::string_view text) {
  return Show(MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2, title, text) == IDYES;
}

}  // namespace platform
