/*
 * Draws the row for a controller's whammy bar or tilt, with a live meter and a button, and drives
 * the calibration behind it. In one call, CalibrationStep takes samples, advances the run if it is
 * this row's, looks up the stored entry, draws, and then acts on the button, so an entry that was
 * just completed shows at once. The rows share one run and one state through App, so a single
 * calibration is in progress at a time.
 */
#include "base/text.h"
#include "launcher/controls/sections.h"

namespace launcher {
namespace {

using ui::Scaled;

constexpr float kMeterWidth = 120, kMeterHeight = 6, kMeterGap = 18;

struct Wording {
  const char* id;
  Text name;
  Text push;
  Text release;
};

Wording WordingOf(CalibrationKind kind) {
  if (kind == CalibrationKind::Whammy) return {"whammy", Text::WhammyBar, Text::WhammyPush, Text::WhammyRelease};
  return {"tilt", Text::Tilt, Text::TiltRaise, Text::TiltLower};
}

std::string StateText(const Wording& wording, Calibration state, const std::optional<CalibrationEntry>& stored) {
  switch (state) {
    case Calibration::Sampling: return Tr(wording.push);
    case Calibration::Pushed: return Tr(wording.release);
    case Calibration::Failed: return Tr(Text::NoMovementFound);
    // Idle and Done land here, so a finished run shows the input it found, such as "(RX)".
    default:
      if (!stored) return Tr(Text::CalibrationAutomatic);
      return Tr(Text::CalibrationAssigned) + (" (" + base::AsciiUpper(AnalogInputName(stored->input)) + ")");
  }
}

// `state` is this row's: idle while another row's calibration runs.
ItemBits DrawCalibrationRow(Section& section, const Wording& wording, Calibration state,
                            const std::optional<CalibrationEntry>& stored, float level) {
  // The row is laid out from the right: chip, gap, meter. The label gets what remains to the left
  // of the meter.
  const Rect row = section.NextRow(), chip = RowTrailingRect(row, kAssignmentChipWidth);
  const float meterRight = chip.x0 - Scaled(kMeterGap), middle = row.Center().y;
  const Rect meter =
      Rect{meterRight - Scaled(kMeterWidth), middle, meterRight, middle}.Grown(0, Scaled(kMeterHeight) / 2);
  const ImGuiID id = ImGui::GetID(wording.id);
  section.AddFocusable(id);

  const bool running = IsRunning(state);
  const std::string label = Tr(wording.name) + (" · " + StateText(wording, state, stored));
  DrawControlsRowLabel(row, meter.x0, {.text = label, .selected = running, .focused = IsActiveItemFlag(id)});
  ui::ProgressBar(meter, level, color::kFill, color::kAccent);
  const char* action = Tr(stored ? Text::AssignAgain : Text::Assign);
  return DrawChipButton(id, chip, {.label = running ? "..." : action, .assigning = running});
}

}  // namespace

void CalibrationStep(Section& section, const Controller& controller, CalibrationKind kind) {
  App& app = section.app;
  CalibrationRun& run = app.controls.calibration;
  const TimePoint now = app.controls.clock();
  const AnalogSamples samples = SampleController(controller.id, kind);
  std::string& list = CalibrationList(app.settings, kind);
  const auto store = [&](std::string_view value) {
    list = SetListEntry(list, controller.key, value);
    app.SaveOptions();
  };

  const bool ours = run.IsFor(controller.id, kind);
  if (ours && app.capture.Calibrating()) {
    if (const auto entry = run.Advance(app.capture.calibration, controller.key, samples, now)) store(entry->Text());
  }

  const Calibration state = ours ? app.capture.calibration : Calibration::Idle;
  const std::optional<CalibrationEntry> stored = FindCalibration(list, controller.key);
  // Kept per controller between calls, since Learn needs a second of readings to decide.
  AutomaticWhammy& whammy = app.controls.automaticWhammy[controller.id];
  const float level = stored ? stored->Level(kind, samples) : AutomaticLevel(controller.id, kind, samples, whammy, now);
  const ItemBits bits = DrawCalibrationRow(section, WordingOf(kind), state, stored, level);

  // While the row's own run is going, its button does nothing.
  if (IsRunning(state)) return;
  if (bits.pressed) {
    // This has to come before the new state is set, because ending a capture puts the calibration
    // back to idle.
    app.CancelAssignment();
    // The samples just taken become the run's rest. A run that another row had started is
    // replaced.
    run = CalibrationRun(controller.id, kind, samples, now);
    app.capture.calibration = Calibration::Sampling;
  } else if (stored && section.Clears(bits)) {
    store("");
  }
}

}  // namespace launcher
