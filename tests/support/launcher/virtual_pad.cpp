#include "tests/support/launcher/virtual_pad.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>

namespace test {
namespace {

// SDL maps virtual gamepads by itself, but not virtual guitars and drum kits.
std::string MappingOf(const PadModel& model) {
  std::string mapping = fmt::format("*,{},type:{},", model.name, SDL_GetGamepadStringForType(model.type));
  for (int i = 0; i < SDL_GAMEPAD_BUTTON_COUNT; ++i) {
    mapping += fmt::format("{}:b{},", SDL_GetGamepadStringForButton(static_cast<SDL_GamepadButton>(i)), i);
  }
  for (int i = 0; i < SDL_GAMEPAD_AXIS_COUNT; ++i) {
    mapping += fmt::format("{}:a{},", SDL_GetGamepadStringForAxis(static_cast<SDL_GamepadAxis>(i)), i);
  }
  return mapping;
}

}  // namespace

VirtualPad::VirtualPad(const PadModel& model) {
  // Our own hold on the subsystem keeps the pad plugged in while the launcher lets go of it for a game.
  SDL_InitSubSystem(SDL_INIT_GAMEPAD);
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");

  SDL_VirtualJoystickDesc description;
  SDL_INIT_INTERFACE(&description);
  description.type = static_cast<Uint16>(model.kind);
  description.name = model.name.c_str();
  description.vendor_id = model.vendor;
  description.product_id = model.product;
  description.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
  description.naxes = SDL_GAMEPAD_AXIS_COUNT;
  id_ = SDL_AttachVirtualJoystick(&description);
  SDL_SetGamepadMapping(id_, MappingOf(model).c_str());
  joystick_ = SDL_OpenJoystick(id_);
  SetAxis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, SDL_JOYSTICK_AXIS_MIN);
  SetAxis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, SDL_JOYSTICK_AXIS_MIN);
}

VirtualPad::~VirtualPad() {
  if (!SDL_WasInit(SDL_INIT_GAMEPAD)) return;  // SDL_Quit has taken it along
  SDL_CloseJoystick(joystick_);
  SDL_DetachVirtualJoystick(id_);
  SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

void VirtualPad::SetButton(SDL_GamepadButton button, bool down) {
  SDL_SetJoystickVirtualButton(joystick_, button, down);
}

void VirtualPad::SetAxis(SDL_GamepadAxis axis, Sint16 value) { SDL_SetJoystickVirtualAxis(joystick_, axis, value); }

}  // namespace test
