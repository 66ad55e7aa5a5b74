#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "launcher/controls/controller.h"
#include "launcher/controls/input_names.h"
#include "launcher/controls/row_widgets.h"
#include "launcher/shell/app.h"

// The right side of the Controls page: one section for each kind of device. A change is saved at once.
namespace launcher {

// A section while it is drawn: it lays rows out from the top, and notes their items for the focus.
class Section {
 public:
  Section(App& owner, ImVec2 position, float width) : app(owner), top_(position.y), next_(position), width_(width) {}

  // Takes the room of a row so many units high.
  Rect NextRow(float height = kRowHeight);
  void AddFocusable(ImGuiID id) { focusRows.push_back({id, id}); }
  [[nodiscard]] float Width() const { return width_; }
  [[nodiscard]] float Height() const { return next_.y - top_; }

  void SwitchRow(const char* id, std::string_view label, bool& setting);
  // Gives the index that was picked from the row's list, when that is not the current one.
  [[nodiscard]] std::optional<std::size_t> ChoiceRow(const char* id, std::string_view label,
                                                     std::span<const std::string> labels, std::size_t current);
  // The row that chooses the instrument of a controller or of the keyboard.
  void PartChoice(std::string_view key);

  // ClearRequested, unless the press belongs to a capture: ImGui reads the pad by itself, and so sees those too.
  [[nodiscard]] bool Clears(const ItemBits& bits) const;

  App& app;
  std::vector<FocusSection> focusRows;

 private:
  float top_;
  ImVec2 next_;
  float width_;
};

// A controller's chips are all this wide.
inline constexpr float kAssignmentChipWidth = 156;

void MappingSection(Section& section, const Controller& controller);
// The row of the whammy bar or of the tilt. A calibration advances while its row is drawn.
void CalibrationStep(Section& section, const Controller& controller, CalibrationKind kind);
void KeyboardSection(Section& section);
// The keyboard's rows for a guitar or a drum kit: the instrument's own groups, then the controls that they leave.
void InstrumentKeyRows(Section& section, InputNames names);
// Empty when there is no audio.
void MicrophoneSection(Section& section);

struct DeviceStatus {
  std::string text;
  Color dot;
};

[[nodiscard]] DeviceStatus MicrophoneLabel(const MicrophoneOptions& microphone);

}  // namespace launcher
