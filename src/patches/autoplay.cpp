/*
 * Sets the guest's own autoplay switch just before the game's update functions for instruments and
 * vocals run, so that each update sees the chosen value. Both hooks go through Apply, which finds
 * the player's user, looks up its place in the guest's user list and derives the switch from that
 * place and the mode. With the mode at none, the guest's memory is left untouched.
 */
#include <rex/logging.h>
#include <rex/ppc/function_map.h>

#include <algorithm>

#include "src/flags.h"
#include "src/patches/player.h"
#include "src/patches/run_state.h"

namespace sl2 {

REX_DEFINE_FLAG(std::string, sl2_autoplay, "none", kFlagCategory,
                "Autoplay: none (as on the console), others (every player but the first one plays by itself), all "
                "(every player, vocals included)");

namespace {

constexpr uint32_t kUserListPointer = 0x82B0787C;
constexpr size_t kMostUsersSearched = 16;
constexpr int kNotListed = -1;

struct GuestUserList {
  uint8_t unused0[40];
  GuestRange<be<uint32_t>> users;
};

enum class Mode { None, Others, All };

struct Autoplay {
  Autoplay() {
    // Any other text, a misspelt mode included, leaves the mode at None.
    if (REX_FLAG(sl2_autoplay) == "others") mode = Mode::Others;
    if (REX_FLAG(sl2_autoplay) == "all") mode = Mode::All;
    if (mode != Mode::None) {
      rex::LogInfo("[autoplay] {}", mode == Mode::All ? "every player" : "every player but the first");
    }
  }

  Mode mode = Mode::None;
};

Mode GetMode() { return RunState<Autoplay>().mode; }

int PositionOf(uint8_t* base, uint32_t user) {
  const GuestUserList* list = At<GuestPtr<GuestUserList>>(base, kUserListPointer).In(base);
  if (!list) return kNotListed;
  const auto users = list->users.In(base);
  for (size_t position = 0; position < std::min(users.size(), kMostUsersSearched); ++position) {
    if (users[position] == user) return static_cast<int>(position);
  }
  return kNotListed;
}

// The game has an autoplay switch for each user. It is set at every update, so that the game can't turn it back.
void Apply(uint8_t* base, uint32_t player, std::string_view part) {
  if (GetMode() == Mode::None) return;
  const GuestPtr<GuestUser> userPointer = At<GuestPlayer>(base, player).user;
  GuestUser* user = userPointer.In(base);
  if (!user) return;

  const int position = PositionOf(base, userPointer.address);
  // In Others mode, position 0 gives 0 and position 1 gives 1. A user that is not listed has
  // position -1 and so is treated like the first player. In All mode the position does not matter.
  const uint8_t autoplay = position > 0 || GetMode() == Mode::All;
  // Only the message depends on a change; without this test it would be logged at every update.
  if (user->autoplay != autoplay) {
    rex::LogInfo("[autoplay] player {} ({}): {}", position + 1, part, autoplay ? "plays by itself" : "the player's");
  }
  user->autoplay = autoplay;
}

}  // namespace

REX_REPLACE(0x825D8E38, ApplyInstrumentAutoplay) {
  Apply(base, ctx.r3.u32, "an instrument");
  original(ctx, base);
}

REX_REPLACE(0x825FA930, ApplyVocalsAutoplay) {
  Apply(base, ctx.r3.u32, "vocals");
  original(ctx, base);
}

}  // namespace sl2
