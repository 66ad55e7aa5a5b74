/*
 * Turns a captured guest call, or the state a device is about to draw with, into one line of text.
 * DescribeCall puts the call's name first, then the arguments from ArgumentsText, then what
 * DetailsText finds behind the pointers among them. DetailsText picks the argument slots by call
 * and leaves the reading of guest memory to ObjectTexts, which adds the profile's offsets to the
 * object's address. Nothing is kept between calls, and guest memory is read but not written.
 */
#include "lumabridge/src/tools/trace_text.h"

#include <fmt/ranges.h>
#include <rex/graphics/registers.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "lumabridge/src/capture/guest_access.h"

namespace lumabridge::trace {
namespace {

// The tile count is a guest argument, so this bounds both the reads from guest memory and the
// length of the line.
constexpr uint32_t kMaxPrintedTiles = 8;
// Rect reads four words, so this is also the step from one rectangle to the next in the array that
// Tiles walks.
constexpr uint32_t kRectSize = 4 * kWordSize;

bool Given(int32_t offset) { return offset != Profile::kAbsent; }

// The parameter names are one string separated by blanks, and the name at position n belongs to
// argument slot n. With "dev a b", slot 0 is passed over and the result is "a=0x.. b=0x..".
std::string ArgumentsText(const GuestCall& call) {
  std::vector<std::string> items;
  std::string_view names = InfoOf(call.call).parameters;
  for (size_t slot = 0; slot < call.args.size() && !names.empty(); ++slot) {
    const std::string_view name = names.substr(0, names.find(' '));
    // The last name has no blank after it, so its size plus one would reach past the end; the
    // minimum leaves an empty string instead, which ends the loop.
    names.remove_prefix(std::min(names.size(), name.size() + 1));
    // A leading dot marks a value taken from `call.z` instead of the slot. The name still uses up
    // its slot, so the later names stay aligned.
    if (name.starts_with('.')) {
      items.push_back(fmt::format("{}={}", name.substr(1), call.z));
    } else if (name != "dev") {
      items.push_back(fmt::format("{}={:#x}", name, call.args[slot]));
    }
  }
  return fmt::to_string(fmt::join(items, " "));
}

// Each text starts with a blank, or is empty.
struct ObjectTexts {
  const uint8_t* base;
  // Held by reference, so the profile has to outlive this object.
  const Profile::ObjectLayout& layout;

  [[nodiscard]] std::string Rect(uint32_t rect) const {
    return rect == 0 ? "" : fmt::format(" [rect {}]", fmt::join(LoadGuestArray<4>(base, rect), " "));
  }

  // A null array gives no text, and of 15 tiles the first 8 are printed.
  [[nodiscard]] std::string Tiles(uint32_t rects, uint32_t count) const {
    std::string text;
    for (uint32_t i = 0; rects != 0 && i < std::min(count, kMaxPrintedTiles); ++i) text += Rect(rects + i * kRectSize);
    return text;
  }

  [[nodiscard]] std::string Color(uint32_t color) const {
    return color == 0 ? "" : fmt::format(" [color {}]", fmt::join(LoadGuestArray<4, float>(base, color), " "));
  }

  // Three words are loaded from the start of the fetch constant, but the text shows just the
  // second and third.
  [[nodiscard]] std::string Texture(uint32_t texture) const {
    if (texture == 0 || !Given(layout.texture_fetch_constant)) return {};
    const auto fetch = LoadGuestArray<3>(base, texture + layout.texture_fetch_constant);
    return fmt::format(" [fetch1={:#x} fetch2={:#x}]", fetch[1], fetch[2]);
  }

  // Both info words are required, while the size is optional: without its offset the text simply
  // ends after the second word.
  [[nodiscard]] std::string Surface(uint32_t surface) const {
    if (surface == 0 || !Given(layout.surface_info) || !Given(layout.surface_target_info)) return {};
    std::string size;
    if (Given(layout.surface_size)) {
      const uint32_t word = rex::LoadGuest(base, surface + layout.surface_size);
      // Each side is stored as one less than its length in a bit field of the same word. A width
      // field holding 1279 therefore prints as 1280. The bit count must stay below 32 for the
      // shift to be defined.
      const auto side = [&](uint32_t shift, uint32_t bits) { return ((word >> shift) & ((1u << bits) - 1)) + 1; };
      size = fmt::format(" {}x{}", side(layout.width_shift, layout.width_bits),
                         side(layout.height_shift, layout.height_bits));
    }
    return fmt::format(" [surface info={:#x} color/depth info={:#x}{}]",
                       rex::LoadGuest(base, surface + layout.surface_info),
                       rex::LoadGuest(base, surface + layout.surface_target_info), size);
  }

  [[nodiscard]] std::string Buffer(uint32_t buffer) const {
    if (buffer == 0 || !Given(layout.buffer_base) || !Given(layout.buffer_size)) return {};
    return fmt::format(" [base={:#x} size={:#x}]", rex::LoadGuest(base, buffer + layout.buffer_base),
                       rex::LoadGuest(base, buffer + layout.buffer_size));
  }
};

// The slots named here hold guest pointers. The texts are simply appended, so a null rectangle in
// a Resolve drops out and leaves the texture's text as it is. Calls without a case get no details.
std::string DetailsText(const GuestCall& call, const ObjectTexts& texts) {
  const CallArguments& args = call.args;
  switch (call.call) {
    case D3DCall::SetRenderTarget: return texts.Surface(args[arg::set_render_target::kSurface]);
    case D3DCall::SetDepthStencilSurface: return texts.Surface(args[arg::set_depth_stencil::kSurface]);
    case D3DCall::ClearF: return texts.Rect(args[arg::clear::kRect]) + texts.Color(args[arg::clear::kColor]);
    case D3DCall::Resolve:
      return texts.Rect(args[arg::resolve::kSourceRect]) + texts.Texture(args[arg::resolve::kDestTexture]);
    case D3DCall::BeginTiling:
      return texts.Tiles(args[arg::begin_tiling::kTileRects], args[arg::begin_tiling::kTileCount]);
    case D3DCall::EndTiling: return texts.Texture(args[arg::end_tiling::kDestTexture]);
    case D3DCall::SetTexture: return texts.Texture(args[arg::set_texture::kTexture]);
    case D3DCall::VertexBufferLock:
    case D3DCall::VertexBufferUnlock:
    case D3DCall::IndexBufferLock:
    case D3DCall::IndexBufferUnlock: return texts.Buffer(args[arg::kObject]);
    case D3DCall::TextureUnlock: return texts.Texture(args[arg::kObject]);
    default: return {};
  }
}

}  // namespace

std::string DescribeCall(const GuestCall& call, const uint8_t* base, const Profile& profile) {
  return fmt::format("{} {}{}", D3DCallName(call.call), ArgumentsText(call),
                     DetailsText(call, {base, profile.objects}));
}

// The device address is used without a null check, so the caller has to pass a real one.
std::string DescribeDrawState(uint32_t device, const uint8_t* base, const Profile& profile) {
  // An absent offset reads as 0, so among the six fields below a 0 means either that or a null
  // pointer in the device.
  const auto field = [&](int32_t offset) { return Given(offset) ? rex::LoadGuest(base, device + offset) : 0; };
  std::string text =
      fmt::format("vs={:#x} ps={:#x} decl={:#x} ib={:#x} rt0={:#x} ds={:#x}", field(profile.vertex_shader),
                  field(profile.pixel_shader), field(profile.vertex_declaration), field(profile.index_buffer),
                  field(profile.render_targets), field(profile.depth_stencil));
  for (const Profile::RegisterBlock& block : profile.register_blocks) {
    // The three words are taken from the very start of the block, so the block has to begin at
    // this register.
    if (block.first_register != rex::graphics::reg::RB_SURFACE_INFO || block.count == 0) continue;
    const auto [surface, color, depth] = LoadGuestArray<3>(base, device + block.offset);
    text += fmt::format(" surface={:#x} color={:#x} depth={:#x}", surface, color, depth);
  }
  // Unlike the fields above, these two are left out altogether when the profile has no offset for
  // them.
  if (Given(profile.predication)) text += fmt::format(" pred={:#x}", field(profile.predication));
  if (Given(profile.device_flags)) text += fmt::format(" flags={:#010x}", field(profile.device_flags));
  return text;
}

}  // namespace lumabridge::trace
