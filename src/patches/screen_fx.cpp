// The game's post-processing, turned off effect by effect. Its settings are changed only while it reads them.

#include <fmt/ranges.h>
#include <rex/logging.h>
#include <rex/ppc/function_map.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/scope_exit.h"
#include "src/flags.h"
#include "src/hooks.h"
#include "src/patches/display_rate.h"
#include "src/patches/lent_words.h"
#include "src/patches/run_state.h"
#include "src/patches/widescreen.h"

namespace sl2 {

REX_DEFINE_FLAG(bool, sl2_fx_bloom, true, kFlagCategory,
                "Screen effects: the bloom, the glow around lights and bright surfaces; false = off");
REX_DEFINE_FLAG(bool, sl2_fx_depth_of_field, true, kFlagCategory,
                "Screen effects: the depth of field, the background blurred in some camera shots; false = off");
REX_DEFINE_FLAG(bool, sl2_fx_color, true, kFlagCategory,
                "Screen effects: the venues' color looks (black and white, sepia, negative, photocopy, posterize, "
                "tints and contrast), the grey image while the band is failing and Overdrive's look; false = off");
REX_DEFINE_FLAG(bool, sl2_fx_grain, true, kFlagCategory, "Screen effects: the film grain over the image; false = off");
REX_DEFINE_FLAG(
    bool, sl2_fx_trails, true, kFlagCategory,
    "Screen effects: the trails, ghost images left behind what moves (the venues' video looks); false = off");
REX_DEFINE_FLAG(bool, sl2_fx_low_fps, false, kFlagCategory,
                "Screen effects: the emulated film frame rate of the venues' looks (the stage's picture updated about "
                "24 times a second, as on the console); false (the default) = the full frame rate, the stage drawn in "
                "every frame as the note highway");
REX_DEFINE_FLAG(int32_t, sl2_fx_depth_of_field_strength, 100, kFlagCategory,
                "Screen effects: the depth of field's strength in percent (100, 75, 50 or 25 in the launcher): how "
                "much the camera shots blur what is out of focus; 100 = as on the console");

namespace {

constexpr uint32_t kBlurWidth = 0x82A05534;  // a float
constexpr int kFullStrength = 100;

struct GuestColor {
  be<float> red, green, blue;
  uint8_t unused12[4];
};

struct GuestPostProcessing {
  uint8_t unused0[28];
  be<float> bloom;
  uint8_t unused32[8];
  std::array<be<float>, 6> colorAdjustments;  // all neutral at 0
  GuestColor inputLow, inputHigh, outputLow, outputHigh;
  uint8_t unused128[64];
  be<float> posterize;
  uint8_t unused196[56];
  be<float> grain;
  uint8_t unused256[56];
  be<float> trails;
};
static_assert(offsetof(GuestPostProcessing, inputLow) == 64 && offsetof(GuestPostProcessing, posterize) == 192);
static_assert(offsetof(GuestPostProcessing, grain) == 252 && offsetof(GuestPostProcessing, trails) == 312);

struct GuestDepthOfField {
  uint8_t unused0[4];
  uint8_t enabled;
};

struct SettingsLine {
  std::atomic<bool> logged = false;
};

void LogSettings() {
  const std::pair<const char*, bool> effects[] = {
      {"bloom", REX_FLAG(sl2_fx_bloom)},       {"depth of field", REX_FLAG(sl2_fx_depth_of_field)},
      {"color looks", REX_FLAG(sl2_fx_color)}, {"grain", REX_FLAG(sl2_fx_grain)},
      {"trails", REX_FLAG(sl2_fx_trails)},     {"low frame rate", REX_FLAG(sl2_fx_low_fps)},
  };
  std::vector<const char*> off;
  for (const auto& [name, on] : effects) {
    if (!on) off.push_back(name);
  }
  rex::LogInfo("[screen fx] {}", off.empty() ? "every effect on" : fmt::format("off: {}", fmt::join(off, ", ")));
}

void LendNeutralColors(LentWords& lent, GuestPostProcessing& settings) {
  const auto setGrey = [&](GuestColor& color, float level) {
    for (be<float>* channel : {&color.red, &color.green, &color.blue}) lent.Set(*channel, level);
  };
  for (be<float>& adjustment : settings.colorAdjustments) lent.Set(adjustment, 0);
  setGrey(settings.inputLow, 0);
  setGrey(settings.inputHigh, 1);
  setGrey(settings.outputLow, 0);
  setGrey(settings.outputHigh, 1);
  lent.Set(settings.posterize, 0);
}

}  // namespace

// The game post-processes the frame with the settings in r3.
REX_REPLACE(0x8297FA28, ApplyScreenEffects) {
  if (!RunState<SettingsLine>().logged.exchange(true)) LogSettings();
  auto& settings = At<GuestPostProcessing>(base, ctx.r3.u32);
  LentWords lent;
  if (!REX_FLAG(sl2_fx_bloom)) lent.Set(settings.bloom, 0);
  if (!REX_FLAG(sl2_fx_grain)) lent.Set(settings.grain, 0);
  if (!REX_FLAG(sl2_fx_trails)) lent.Set(settings.trails, 0);
  if (!REX_FLAG(sl2_fx_color)) LendNeutralColors(lent, settings);
  original(ctx, base);
}

// The game draws the depth of field of the object in r3, when that has it enabled.
REX_REPLACE(0x822F7CC0, SuppressDepthOfField) {
  uint8_t& enabled = At<GuestDepthOfField>(base, ctx.r3.u32).enabled;
  if (REX_FLAG(sl2_fx_depth_of_field) || enabled == 0) return original(ctx, base);
  const base::ScopeExit restore([&enabled, was = std::exchange(enabled, 0)] { enabled = was; });
  original(ctx, base);
}

// The game sets up the depth of field; f3 and f4 say how much it blurs.
REX_REPLACE(0x822F7B68, ScaleDepthOfField) {
  if (const int strength = REX_FLAG(sl2_fx_depth_of_field_strength); strength < kFullStrength) {
    const double share = static_cast<double>(std::max(strength, 0)) / kFullStrength;
    ctx.f3.f64 *= share;
    ctx.f4.f64 *= share;
  }
  original(ctx, base);
}

// The game blurs the picture, sideways when the low byte of r3 is 0, by a share of its width. In a widened view that
// share would be too much.
REX_REPLACE(0x822F7610, WidenScreenEffect) {
  LentWords lent;
  if (const double factor = GetAspectFactor(); factor > 1 && ctx.r3.u8 == 0) {
    auto& width = At<be<float>>(base, kBlurWidth);
    lent.Set(width, static_cast<float>(width / factor));
  }
  original(ctx, base);
}

// f0 tells the game how often to draw the stage, counted against 60 frames a second; 0 is in every frame.
void SetFilmFrameInterval(PPCRegister& f0) {
  if (!REX_FLAG(sl2_fx_low_fps)) {
    f0.f64 = 0;
  } else if (const double rate = GetDisplayRate(); rate > kConsoleRate && f0.f64 > 0) {
    f0.f64 = f0.f64 * kConsoleRate / rate;
  }
}

}  // namespace sl2
