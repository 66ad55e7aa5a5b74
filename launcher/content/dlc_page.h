#pragma once

#include <imgui.h>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "launcher/shell/desktop.h"
#include "launcher/shell/focus_section.h"
#include "launcher/shell/frame_facts.h"

namespace launcher {

// Where each line of the DLC list lies. Players own thousands of packages, so this is kept from frame to frame, and a
// frame touches only the lines in view.
struct DlcListLayout {
  struct Line {
    std::size_t group = 0;
    std::optional<std::size_t> row;  // none for the group's header
    ImGuiID id = 0;
    float top = 0, bottom = 0;  // in units
  };

  std::vector<Line> lines;
  // Of the lines that can take the focus.
  std::vector<FocusSection> sections;
  std::unordered_map<ImGuiID, std::size_t> lineById;

  // What it was made for.
  unsigned listVersion = 0;
  bool scanning = false;
};

struct DlcPageState {
  ChosenPathSlot chosenFolder;
  std::map<uint64_t, bool> groupOpen;  // the player's choices, by group key
  std::string armedCopy;               // the copy whose Remove button was pressed once
  bool removalAsked = false;
  bool removalDialogOpened = false;

  std::optional<DlcListLayout> layout;
  ImGuiID listFocusId = 0;  // the line that last held the focus

  // For the footer: what holds the focus in this frame.
  DlcFocus focus = DlcFocus::None;
  bool focusAllOn = false;
};

}  // namespace launcher
