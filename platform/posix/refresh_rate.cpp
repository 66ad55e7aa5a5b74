/*
 * Starts SDL's video subsystem for the one query and releases it again; SDL counts these calls, so
 * other users of it are undisturbed.
 */
#include "platform/refresh_rate.h"

#include <SDL3/SDL.h>

namespace platform {

std::optional<double> MonitorRefreshRate(int monitor) {
  if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) return std::nullopt;
  int count = 0;
  SDL_DisplayID* displays = SDL_GetDisplays(&count);  // the primary one first
  const SDL_DisplayMode* mode =
      SDL_GetDesktopDisplayMode(monitor >= 1 && monitor <= count ? displays[monitor - 1] : SDL_GetPrimaryDisplay());

  std::optional<double> rate;
  // The fraction keeps rates exact: 60000/1001 gives 59.94. SDL owns the mode, so it is read
  // before the subsystem is released.
  if (mode && mode->refresh_rate_numerator > 0 && mode->refresh_rate_denominator > 0) {
    rate = static_cast<double>(mode->refresh_rate_numerator) / mode->refresh_rate_denominator;
  }
  SDL_free(displays);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return rate;
}

}  // namespace platform
