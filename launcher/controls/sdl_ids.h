#pragma once

#include <SDL3/SDL_stdinc.h>

#include <memory>
#include <vector>

namespace launcher {

struct SdlFree {
  void operator()(void* memory) const { SDL_free(memory); }
};

// What SDL allocates for its caller.
template <typename T>
using SdlOwned = std::unique_ptr<T, SdlFree>;

// The devices that a function such as SDL_GetGamepads lists.
template <typename Id>
[[nodiscard]] std::vector<Id> ListIds(Id* (*list)(int* count)) {
  int count = 0;
  const SdlOwned<Id> ids(list(&count));
  return {ids.get(), ids.get() + (ids ? count : 0)};
}

}  // namespace launcher
