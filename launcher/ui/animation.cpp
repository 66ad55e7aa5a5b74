/*
 * Draws the focus ring and the cover that fades off a new page, both out of one shared state.
 * Items ask for a ring while they are laid out, and the last request of the frame wins.
 * DrawFocusRing then takes it, lets GlideTowards move it and keeps what it drew as the start of a
 * later glide. Glide and fade both take their easing from Remaining and clear their start time in
 * the draw call that finds them over.
 */
#include "launcher/ui/animation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "launcher/ui/focus.h"
#include "launcher/ui/shapes.h"
#include "platform/desktop/desktop.h"

namespace launcher::ui {
namespace {

constexpr double kSettingLifeSeconds = 1;
constexpr double kGlideSeconds = 0.12;
// A ring drawn longer ago than this is not where the player's eyes are.
constexpr double kGlideFromWithinSeconds = 0.25;
constexpr double kFadeSeconds = 0.16;
constexpr float kRingDistance = 4;
constexpr float kRingThickness = 2;

struct Ring {
  ImGuiID id = 0;
  Rect rect;
  float rounding = 0;  // pixels
  Rect clip;
};

struct TimedRing {
  Ring ring;
  double time = 0;
};

struct AnimationState {
  bool enabled = true;
  std::optional<double> settingReadAt;
  std::optional<Ring> requested;
  std::optional<TimedRing> drawn;
  std::optional<TimedRing> glideStart;
  std::optional<double> fadeStart;
} state;

// The current window's clip rectangle is kept with the request, because the ring is drawn later on
// the foreground list, which knows nothing of that window.
void RequestRing(const Rect& rect, float roundingUnits) {
  const ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 clipMin = list->GetClipRectMin(), clipMax = list->GetClipRectMax();
  state.requested = Ring{FocusedId(), rect, Scaled(roundingUnits), {clipMin.x, clipMin.y, clipMax.x, clipMax.y}};
}

// The share of an ease-out that is still to come; nothing once it is over.
std::optional<float> Remaining(double start, double seconds) {
  // Halfway through a glide, at 0.06 of 0.12 seconds, t is 0.5 and 0.125 remains, so the ring has
  // already covered 0.875 of the way.
  const auto t = static_cast<float>((ImGui::GetTime() - start) / seconds);
  if (t >= 1) return std::nullopt;
  return std::pow(1 - std::max(t, 0.0f), 3.0f);
}

Ring Between(const Ring& from, const Ring& to, float progress) {
  const auto mix = [progress](float a, float b) { return std::lerp(a, b, progress); };
  // The result carries the target's id, so the next frame sees no change of item and does not
  // start the glide again. The clip spans both ends, or a ring that crosses between two panels
  // would be cut off.
  return {to.id,
          {mix(from.rect.x0, to.rect.x0), mix(from.rect.y0, to.rect.y0), mix(from.rect.x1, to.rect.x1),
           mix(from.rect.y1, to.rect.y1)},
          mix(from.rounding, to.rounding),
          {std::min(from.clip.x0, to.clip.x0), std::min(from.clip.y0, to.clip.y0), std::max(from.clip.x1, to.clip.x1),
           std::max(from.clip.y1, to.clip.y1)}};
}

Ring GlideTowards(const Ring& target) {
  const double now = ImGui::GetTime();
  if (state.drawn && state.drawn->ring.id != target.id && now - state.drawn->time < kGlideFromWithinSeconds &&
      AnimationsEnabled()) {
    // The start is the ring as last drawn, so a glide that is interrupted goes on from where it
    // stands.
    state.glideStart = TimedRing{state.drawn->ring, now};
  }
  if (!state.glideStart) return target;
  if (const auto remaining = Remaining(state.glideStart->time, kGlideSeconds)) {
    return Between(state.glideStart->ring, target, 1 - *remaining);
  }
  state.glideStart.reset();
  return target;
}

}  // namespace

bool AnimationsEnabled() {
  const double now = ImGui::GetTime();
  if (!state.settingReadAt || now - *state.settingReadAt > kSettingLifeSeconds) {
    state.enabled = platform::AnimationsWanted();
    state.settingReadAt = now;
  }
  return state.enabled;
}

// Turns false only through the draw functions or a reset, so they must keep being called while it
// is true.
bool Animating() { return state.fadeStart || state.glideStart; }

void FocusRingAround(const Rect& rect, float rounding) {
  RequestRing(rect.Grown(Scaled(kRingDistance)), rounding + kRingDistance);
}

void FocusHighlight(const Rect& rect, float rounding) {
  FillRect(rect, color::kFocusWash, rounding);
  // One unit inside the rectangle, with the corner radius reduced by the same unit and kept from
  // going negative.
  RequestRing(rect.Grown(-Scale()), std::max(0.0f, rounding - 1));
}

void DrawFocusRing() {
  // Taking the request out means that a ring not asked for again is gone in the next frame.
  const std::optional<Ring> target = std::exchange(state.requested, std::nullopt);
  if (!target) {
    state.drawn.reset();
    state.glideStart.reset();
    return;
  }

  const Ring ring = GlideTowards(*target);
  const Rect outline = Snap(ring.rect);
  ImDrawList* list = ImGui::GetForegroundDrawList();
  list->PushClipRect(ring.clip.Min(), ring.clip.Max(), false);
  list->AddRect(outline.Min(), outline.Max(), color::kWhite, ring.rounding, 0,
                std::max(1.0f, Snap(Scaled(kRingThickness))));
  list->PopClipRect();
  state.drawn = TimedRing{ring, ImGui::GetTime()};
}

// With animations off this also drops a fade that is still running.
void StartPageFade() { state.fadeStart = AnimationsEnabled() ? std::optional(ImGui::GetTime()) : std::nullopt; }

void DrawPageFade(const Rect& rect, Color color) {
  if (!state.fadeStart) return;
  const auto remaining = Remaining(*state.fadeStart, kFadeSeconds);
  if (!remaining) {
    state.fadeStart.reset();
    return;
  }
  ImDrawList* list = ImGui::GetForegroundDrawList();
  list->PushClipRect(rect.Min(), rect.Max(), false);
  list->AddRectFilled(rect.Min(), rect.Max(), WithAlpha(color, *remaining));
  list->PopClipRect();
}

void ResetAnimations() { state = {}; }

}  // namespace launcher::ui
