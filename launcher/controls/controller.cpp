/*
 * Turns SDL's gamepads into the records that the Controls page works with, and gives them names
 * for the screen. ListControllers builds its list anew in each call, joining what SDL reports with
 * the part that the options hold under the controller's key. ControllerKey keeps that key for each
 * SDL id, and RemapOf uses the same one.
 */
#include "launcher/controls/controller.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "launcher/controls/gamepads.h"
#include "launcher/shell/app.h"
#include "launcher/texts/option_texts.h"

namespace launcher {

const std::string& App::ControllerKey(SDL_JoystickID id) {
  const auto [entry, isNew] = controls.controllerKeys.try_emplace(id);
  // Made once for an id. References into a std::map stay valid as it grows, so the returned one
  // does too.
  if (isNew) entry->second = MakeControllerKey(id);
  return entry->second;
}

std::vector<Controller> ListControllers(App& app) {
  std::vector<Controller> controllers;
  for (const SDL_JoystickID id : ListGamepadsWithoutTwins()) {
    const std::string& key = app.ControllerKey(id);
    const char* name = SDL_GetGamepadNameForID(id);
    // SDL may have no name and return null, which a std::string must not be built from.
    controllers.push_back({id, key, name ? name : "", SDL_GetGamepadTypeForID(id), SDL_GetJoystickTypeForID(id),
                           DeviceListValue(app.settings.gamepad_device_subtypes, key)});
  }
  return controllers;
}

ControllerRemap RemapOf(App& app, SDL_JoystickID id) {
  const char* padType = SDL_GetGamepadStringForType(SDL_GetGamepadTypeForID(id));
  return {app.settings.gamepad_remap, app.settings.gamepad_device_remap, padType ? padType : "standard",
          app.ControllerKey(id)};
}

const char* PadLayoutName(SDL_GamepadType type) {
  switch (type) {
    case SDL_GAMEPAD_TYPE_XBOX360: return "Xbox 360";
    case SDL_GAMEPAD_TYPE_XBOXONE: return "Xbox One / Series";
    case SDL_GAMEPAD_TYPE_PS3: return "PlayStation 3";
    case SDL_GAMEPAD_TYPE_PS4: return "PlayStation 4";
    case SDL_GAMEPAD_TYPE_PS5: return "PlayStation 5";
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO: return "Nintendo Switch Pro";
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return "Joy-Con";
    // Null lets a caller leave the layout out or fall back on another name.
    default: return nullptr;
  }
}

std::string ControllerLayoutName(const Controller& controller) {
  if (!controller.name.empty()) return controller.name;
  const char* layout = PadLayoutName(controller.padType);
  return layout ? layout : Tr(Text::UnnamedController);
}

const char* PartLabel(InstrumentPart part) {
  if (part == InstrumentPart::Drums) return Tr(Text::PartDrums);
  return part == InstrumentPart::Vocals ? GameOptionTexts().vocals : GameOptionTexts().guitar;
}

std::string SingingControllers(App& app) {
  std::vector<std::string> singers;
  for (const Controller& controller : ListControllers(app)) {
    // Sings() is false for guitars and drum kits, whatever part the options give them.
    if (controller.Sings()) singers.push_back(controller.name.empty() ? Tr(Text::UnnamedController) : controller.name);
  }
  // The keyboard counts only while its mode is on, even if its part is vocals.
  if (app.settings.mnk_mode && app.settings.KeyboardSings()) singers.emplace_back(Tr(Text::KeyboardAndMouse));
  return singers.empty() ? Tr(Text::NobodySings) : Format(Text::Singing, fmt::to_string(fmt::join(singers, ", ")));
}

}  // namespace launcher
