// The game's menu screens.
#pragma once

#include <cstddef>

#include "src/guest_memory.h"

namespace sl2 {

struct GuestScreen {
  uint8_t unused0[24];
  GuestPtr<char> name;
};

struct GuestScreenManager {
  static constexpr uint32_t kAddress = 0x82A62FA8;

  be<uint32_t> transition;  // 0 while no screen is coming or going
  uint8_t unused4[4];
  be<uint32_t> pushedScreens;  // the head of a list, which points to itself while the list is empty
  uint8_t unused12[12];
  GuestPtr<GuestScreen> current;
};
static_assert(GuestScreenManager::kAddress + offsetof(GuestScreenManager, pushedScreens) == 0x82A62FB0);
static_assert(GuestScreenManager::kAddress + offsetof(GuestScreenManager, current) == 0x82A62FC0);

}  // namespace sl2
