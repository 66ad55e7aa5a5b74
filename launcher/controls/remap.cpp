/*
 * Reads button remaps from text into one mask of sources per target, and writes a device's changes
 * back. The text is made of sections split by ";", each a selector, a colon and pairs such as
 * "a=south|paddle4". The layers are applied in order: built-in defaults, global sections for every
 * pad, those for the pad's type, then the device's own, with later ones replacing earlier targets.
 * ControllerRemap edits a full set of masks, and Store keeps only what differs from the layers
 * below the device.
 */
#include "launcher/controls/remap.h"

#include <SDL3/SDL_gamepad.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

#include "base/text.h"
#include "launcher/settings/device_list.h"

namespace launcher {
namespace {

constexpr std::string_view kEveryPad = "*";

// The names are those used in the text and differ from the labels on the chips: "paddle2" is the
// button that PadButtonName calls P3.
struct SourceButton {
  std::string_view name;
  RemapSource source;
};

// In the order in which a mask's sources are written.
constexpr SourceButton kSourceButtons[] = {
    {"south", SDL_GAMEPAD_BUTTON_SOUTH},
    {"east", SDL_GAMEPAD_BUTTON_EAST},
    {"west", SDL_GAMEPAD_BUTTON_WEST},
    {"north", SDL_GAMEPAD_BUTTON_NORTH},
    {"back", SDL_GAMEPAD_BUTTON_BACK},
    {"guide", SDL_GAMEPAD_BUTTON_GUIDE},
    {"start", SDL_GAMEPAD_BUTTON_START},
    {"ls", SDL_GAMEPAD_BUTTON_LEFT_STICK},
    {"rs", SDL_GAMEPAD_BUTTON_RIGHT_STICK},
    {"lb", SDL_GAMEPAD_BUTTON_LEFT_SHOULDER},
    {"rb", SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER},
    {"dpup", SDL_GAMEPAD_BUTTON_DPAD_UP},
    {"dpdown", SDL_GAMEPAD_BUTTON_DPAD_DOWN},
    {"dpleft", SDL_GAMEPAD_BUTTON_DPAD_LEFT},
    {"dpright", SDL_GAMEPAD_BUTTON_DPAD_RIGHT},
    {"misc1", SDL_GAMEPAD_BUTTON_MISC1},
    {"paddle1", SDL_GAMEPAD_BUTTON_RIGHT_PADDLE1},
    {"paddle2", SDL_GAMEPAD_BUTTON_LEFT_PADDLE1},
    {"paddle3", SDL_GAMEPAD_BUTTON_RIGHT_PADDLE2},
    {"paddle4", SDL_GAMEPAD_BUTTON_LEFT_PADDLE2},
    {"touchpad", SDL_GAMEPAD_BUTTON_TOUCHPAD},
    {"misc2", SDL_GAMEPAD_BUTTON_MISC2},
    {"misc3", SDL_GAMEPAD_BUTTON_MISC3},
    {"misc4", SDL_GAMEPAD_BUTTON_MISC4},
    {"misc5", SDL_GAMEPAD_BUTTON_MISC5},
    {"misc6", SDL_GAMEPAD_BUTTON_MISC6},
    {"lt", kLeftTriggerSource},
    {"rt", kRightTriggerSource},
};

// Indexed by the same number as ButtonMasks::masks, so the two orders must stay in step.
constexpr std::array<std::string_view, kRemapTargetCount> kTargetNames = {
    "a", "b", "x", "y", "lb", "rb", "lt", "rt", "ls", "rs", "start", "back", "guide"};

// Written in the same form as a section's pairs, and read by the same parser.
constexpr std::string_view kDefaultPairs =
    "a=south|paddle4,b=east|paddle2,x=west|paddle3,y=north|paddle1,lb=lb,rb=rb,lt=lt,rt=rt,ls=ls,rs=rs,"
    "start=start,back=back,guide=guide|misc1|touchpad";

constexpr SourceMask BitOf(RemapSource source) { return SourceMask{1} << source; }

// Only the text is trimmed, so the name it is compared with must have no spaces around it.
bool Names(std::string_view text, std::string_view name) {
  return base::EqualsIgnoringCase(TrimWhiteSpace(text), name);
}

// Unknown names add nothing, so "a=" and "a=nonsense" both leave the target without a source.
SourceMask ParseSources(std::string_view sources) {
  SourceMask mask = 0;
  for (const std::string_view piece : base::Split(sources, '|')) {
    for (const SourceButton& button : kSourceButtons) {
      if (Names(piece, button.name)) mask |= BitOf(button.source);
    }
  }
  return mask;
}

std::string SourcesText(SourceMask mask) {
  std::vector<std::string_view> names;
  for (const SourceButton& button : kSourceButtons) {
    if (mask & BitOf(button.source)) names.push_back(button.name);
  }
  // An empty mask gives an empty text. The pair is then written as "a=", which reads back as no
  // source.
  return fmt::to_string(fmt::join(names, "|"));
}

void ParseRemapPairs(std::string_view pairs, ButtonMasks& masks) {
  for (const std::string_view pair : base::Split(pairs, ',')) {
    const std::size_t equals = pair.find('=');
    // A piece without "=" is skipped, and targets that are not mentioned keep their masks.
    if (equals == std::string_view::npos) continue;
    for (std::size_t target = 0; target < kRemapTargetCount; ++target) {
      // Replaces the whole mask instead of adding to it, so the last pair for a target wins.
      if (Names(pair.substr(0, equals), kTargetNames[target]))
        masks.masks[target] = ParseSources(pair.substr(equals + 1));
    }
  }
}

void ApplyGlobalSections(std::string_view text, std::string_view selector, ButtonMasks& masks) {
  for (const std::string_view section : base::Split(text, ';')) {
    const std::size_t colon = section.find(':');
    // The first colon is enough here, as the selectors looked for are "*" and a pad type. All
    // matching sections apply, in the order of the text.
    if (colon != std::string_view::npos && Names(section.substr(0, colon), selector)) {
      ParseRemapPairs(section.substr(colon + 1), masks);
    }
  }
}

// The selector ends at the last colon, since a serial may be written as a MAC address.
bool RemapSelectorMatches(std::string_view section, std::string_view key) {
  // In "x:7:a=south" the selector is "x:7". This works because the pairs themselves contain no
  // colon.
  const std::size_t colon = section.rfind(':');
  return colon != std::string_view::npos && Names(section.substr(0, colon), key);
}

void Swap(ButtonMasks& masks, RemapTarget target, RemapSource source) {
  const std::optional<RemapSource> old = LowestMaskBit(masks[target]);
  // What the target gives up goes to whichever target had the new source. With the defaults,
  // assigning east to A leaves A with east and B with south|paddle2. Nothing is handed over if the
  // target had no source or the same one.
  const SourceMask freed = old && old != source ? BitOf(*old) : 0;
  for (SourceMask& mask : masks.masks) {
    if (mask & BitOf(source)) mask = (mask & ~BitOf(source)) | freed;
  }
  // Comes after the loop, which may have changed this target as well. Its extra sources, such as
  // paddle4, are dropped here.
  masks[target] = BitOf(source);
}

// A target that is back on its usual button also gets its usual paddles back, unless they now press something else.
void RestoreExtraSources(ButtonMasks& masks, const ButtonMasks& usual) {
  std::vector<std::size_t> restored;
  SourceMask taken = 0;
  for (std::size_t target = 0; target < kRemapTargetCount; ++target) {
    if (LowestMaskBit(masks.masks[target]) == LowestMaskBit(usual.masks[target])) {
      // Drops the sources that are not usual for this target before they can count as taken.
      masks.masks[target] &= usual.masks[target];
      restored.push_back(target);
    }
    taken |= masks.masks[target];
  }
  // Needs a second pass, since a later target may hold the paddle. If A is back on south, it gets
  // paddle4 again only when no target has it.
  for (const std::size_t target : restored) masks.masks[target] |= usual.masks[target] & ~taken;
}

}  // namespace

std::optional<RemapSource> LowestMaskBit(SourceMask mask) {
  // The first in the table's order, which need not be the lowest bit by number.
  for (const SourceButton& button : kSourceButtons) {
    if (mask & BitOf(button.source)) return button.source;
  }
  return std::nullopt;
}

ButtonMasks ApplyRemapText(std::string_view globalText, std::optional<std::string_view> padType) {
  // The defaults are parsed once, on the first call, and copied for each later one.
  static const ButtonMasks defaults = [] {
    ButtonMasks parsed;
    ParseRemapPairs(kDefaultPairs, parsed);
    return parsed;
  }();
  ButtonMasks masks = defaults;
  // The sections for every pad go first, so that one for the type wins wherever it stands in the
  // text.
  ApplyGlobalSections(globalText, kEveryPad, masks);
  if (padType) ApplyGlobalSections(globalText, *padType, masks);
  return masks;
}

ButtonMasks BuildButtonMasks(std::string_view globalText, std::string_view deviceText, std::string_view padType,
                             std::string_view key) {
  ButtonMasks masks = ApplyRemapText(globalText, padType);
  for (const std::string_view section : base::Split(deviceText, ';')) {
    // Cuts at the last colon, as RemapSelectorMatches does, so that a key with colons in it is not
    // taken for pairs.
    if (RemapSelectorMatches(section, key)) ParseRemapPairs(section.substr(section.rfind(':') + 1), masks);
  }
  return masks;
}

std::string WriteDeviceRemap(std::string_view deviceText, std::string_view key, const ButtonMasks& masks,
                             const ButtonMasks& base) {
  std::vector<std::string> sections;
  // The parameter named base does not get in the way: before "::" only namespaces and types are
  // looked up.
  for (const std::string_view piece : base::Split(deviceText, ';')) {
    const std::string_view section = TrimWhiteSpace(piece);
    // Keeps the other devices' sections and drops all the old ones for this key; the new one goes
    // at the end.
    if (!section.empty() && !RemapSelectorMatches(section, key)) sections.emplace_back(section);
  }
  std::vector<std::string> pairs;
  for (std::size_t target = 0; target < kRemapTargetCount; ++target) {
    // Leaves out what equals the base, so those targets still follow later changes to the global
    // text. If nothing differs, the device gets no section.
    if (masks.masks[target] == base.masks[target]) continue;
    pairs.push_back(fmt::format("{}={}", kTargetNames[target], SourcesText(masks.masks[target])));
  }
  if (!pairs.empty()) sections.push_back(fmt::format("{}:{}", key, fmt::join(pairs, ",")));
  return fmt::to_string(fmt::join(sections, ";"));
}

bool ControllerRemap::Assign(RemapTarget target, RemapSource source) const {
  ButtonMasks masks = Masks();
  // Only a target with exactly this one source is left as it is. A on south|paddle4 that is given
  // south goes on, gets paddle4 back if it is free, and returns true.
  if (masks[target] == BitOf(source)) return false;
  Swap(masks, target, source);
  RestoreExtraSources(masks, ApplyRemapText(globalText, std::nullopt));
  Store(masks);
  return true;
}

void ControllerRemap::Clear(RemapTarget target) const {
  ButtonMasks masks = Masks();
  // Removes the extra sources too, and gives them to no other target.
  masks[target] = 0;
  Store(masks);
}

// Goes back to the masks without the pad type's sections. Where those differ, Store writes the
// result into the device's text, which then overrides them.
void ControllerRemap::Reset() const { Store(ApplyRemapText(globalText, std::nullopt)); }

void ControllerRemap::Store(const ButtonMasks& masks) const {
  // The base has to be the one on which BuildButtonMasks lays the device's text, or the targets
  // left out would read back differently.
  deviceText = WriteDeviceRemap(deviceText, key, masks, ApplyRemapText(globalText, padType));
}

}  // namespace launcher
