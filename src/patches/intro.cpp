#include <rex/logging.h>
#include <rex/ppc/function_map.h>

#include <utility>

#include "base/scope_exit.h"
#include "src/flags.h"
#include "src/patches/run_state.h"
#include "src/screens.h"

namespace sl2 {

REX_DEFINE_FLAG(bool, sl2_skip_intro, false, kFlagCategory,
                "Skip the intro: the logos end as soon as the game has loaded and the intro cinematic is not played, "
                "so the title screen comes right away; false = as on the console");

namespace {

// A panel's name is in a virtual base class, whose place its base table gives.
struct GuestBaseTable {
  uint8_t unused0[4];
  be<uint32_t> namedObjectOffset;
};

struct GuestPanel {
  uint8_t unused0[4];
  GuestPtr<GuestBaseTable> bases;
};

struct GuestNamedObject {
  uint8_t unused0[28];
  GuestPtr<char> name;
};

struct Intro {
  std::atomic<bool> skipped = false;
};

thread_local bool tEnteringIntroPanel = false;

bool IsIntroPanel(uint8_t* base, uint32_t panel) {
  const GuestBaseTable* bases = panel != 0 ? At<GuestPanel>(base, panel).bases.In(base) : nullptr;
  return bases &&
         IsText(At<GuestNamedObject>(base, panel + bases->namedObjectOffset).name.In(base), "intro_movie_panel");
}

}  // namespace

// The game keeps its start-up logos on the screen for a set time, even when it has loaded.
REX_REPLACE(0x822B6BF0, SkipLogoWait) {
  if (!REX_FLAG(sl2_skip_intro)) original(ctx, base);
}

// The game enters the panel in r3; the intro's panel starts its movie from inside this call.
REX_REPLACE(0x825687C8, MarkIntroPanel) {
  tEnteringIntroPanel = REX_FLAG(sl2_skip_intro) && !RunState<Intro>().skipped &&
                        At<GuestScreenManager>(base, GuestScreenManager::kAddress).transition == 0 &&
                        IsIntroPanel(base, ctx.r3.u32);
  const base::ScopeExit clear([] { tEnteringIntroPanel = false; });
  original(ctx, base);
}

// The game starts a movie and returns it in r3. Without one, the intro's panel goes straight on to the title screen.
REX_REPLACE(0x82618F28, sub_82618F28) {
  if (!std::exchange(tEnteringIntroPanel, false)) return original(ctx, base);
  RunState<Intro>().skipped = true;
  ctx.r3.u64 = 0;
  rex::LogInfo("[intro] the intro cinematic skipped (sl2_skip_intro)");
}

}  // namespace sl2
