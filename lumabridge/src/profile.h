// Everything that Lumabridge must know about one game's executable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace lumabridge {

struct OverlayDraw;
struct Profile;

using ShaderFileConsumer = std::function<void(const uint8_t* bytes, size_t size)>;
// Hands the game's shader archive to the consumer; does not call it when the archive can't be read.
using ShaderFileReader = void (*)(const std::filesystem::path& gameDataRoot, const ShaderFileConsumer& consumer,
                                  const Profile& profile);
// Sees a frame's recorded 2D draws before their motion is drawn.
using OverlayMotionCallback = void (*)(OverlayDraw* draws, size_t count);

// Offsets are in bytes from a guest object's address. Call sites are guest return addresses, 0 for none.
struct Profile {
  // The offset of a field that the game does not provide.
  static constexpr int32_t kAbsent = -1;

  // Where the game's Direct3D device keeps its state.
  struct DeviceLayout {
    // 64-bit masks with a bit for every 16 words, the most significant first.
    int32_t vs_constants_dirty = kAbsent;
    int32_t ps_constants_dirty = kAbsent;
    int32_t fetch_constants_dirty = kAbsent;
    // A bit number, 31 to 63: fetch constant c has this bit minus c.
    int32_t fetch_dirty_slot0_bit = kAbsent;
    // Holds the address of the last word written.
    int32_t command_buffer_write = kAbsent;
    int32_t fetch_constants = kAbsent;      // 192 words
    int32_t vs_float_constants = kAbsent;   // 1024 words
    int32_t ps_float_constants = kAbsent;   // 1024 words
    int32_t bool_loop_constants = kAbsent;  // 40 words
  };

  // A run of GPU registers that the device shadows.
  struct RegisterBlock {
    uint32_t offset = 0;
    uint16_t first_register = 0;
    uint16_t count = 0;
  };

  // Where texture, surface and buffer objects keep their fields.
  struct ObjectLayout {
    int32_t texture_fetch_constant = kAbsent;  // six words
    int32_t surface_info = kAbsent;            // RB_SURFACE_INFO
    int32_t surface_target_info = kAbsent;     // RB_COLOR_INFO or RB_DEPTH_INFO
    // One word that holds width - 1 and height - 1 in the bit fields below.
    int32_t surface_size = kAbsent;
    uint8_t width_shift = 0;
    uint8_t width_bits = 0;
    uint8_t height_shift = 0;
    uint8_t height_bits = 0;
    int32_t buffer_base = kAbsent;
    int32_t buffer_size = kAbsent;
  };

  enum class ShaderType : uint8_t { Vertex, Pixel };

  // A constant that holds a texture's width, height and their reciprocals; it is given the host size instead (D93).
  struct TextureSizeConstant {
    ShaderType shader_type;
    uint32_t constant;        // 0 to 255
    uint32_t fetch_constant;  // 0 to 31
  };

  // Constants that hold sample offsets in a texture's texels (D143).
  struct SampleOffsetConstants {
    ShaderType shader_type;
    uint32_t first_constant;
    uint32_t count;  // 1 to 8
    uint32_t fetch_constant;
  };

  const char* name = "";
  const char* xdk = "";  // the version of the console SDK that built the game

  DeviceLayout device{};
  std::array<RegisterBlock, 8> register_blocks{};  // those after the last one are all zero

  // Single words of the device.
  int32_t device_flags = kAbsent;
  int32_t vertex_declaration = kAbsent;
  int32_t index_buffer = kAbsent;
  int32_t render_targets = kAbsent;  // four words
  int32_t depth_stencil = kAbsent;
  int32_t pixel_shader = kAbsent;
  int32_t vertex_shader = kAbsent;
  int32_t predication = kAbsent;
  int32_t inline_draw_end = kAbsent;  // the last word reserved for an inline draw's vertices

  ObjectLayout objects{};

  // In guest pixels.
  uint32_t output_width = 0;
  uint32_t output_height = 0;

  // The resolve that copies the finished scene before the HUD; an outer caller is one stack frame further up.
  uint32_t scene_resolve_caller = 0;
  uint32_t scene_resolve_outer_caller = 0;
  // Only a frame's first copy of the output's size is antialiased (D94).
  bool aa_first_copy_only = false;
  // Outer callers of copies made in the middle of the scene, which are not antialiased (D185).
  std::array<uint32_t, 4> mid_scene_copy_callers{};
  // The main 3D view comes from the game's view hooks instead of from the draws.
  bool views_from_hooks = false;
  // The copy that ends the main 3D view (D119).
  uint32_t upscale_resolve_caller = 0;
  uint32_t upscale_resolve_outer_caller = 0;
  // The outer caller of the copy that pauses the view until the next frame (D159).
  uint32_t view_pause_caller = 0;

  // The motion of 2D draws goes into the motion vectors before frame generation (D124).
  bool overlay_motion = false;
  OverlayMotionCallback overlay_motion_callback = nullptr;

  // The game's hooks widen its cameras, so an output that is not 16:9 can be filled.
  bool widen_cameras = false;
  // Reduced copies of the screen may stay at the game's resolution (D127).
  bool unscaled_screen_fractions = false;
  // Perspective draws after the upscale point that test the view's depth get its jitter (D161).
  bool jitter_after_upscale = false;
  // Resolves of 2_10_10_10_FLOAT targets may keep their alpha at the host's precision (D137).
  bool float_7e3_full_alpha = false;

  // The ambient occlusion's reach in world units (D178).
  float ao_radius = 0;

  std::span<const TextureSizeConstant> texture_size_constants{};
  std::span<const SampleOffsetConstants> sample_offset_constants{};

  uint32_t title_id = 0;
  std::span<const char* const> shader_files{};  // relative to the game data root
  ShaderFileReader shader_reader = nullptr;     // called after those files are read
};

}  // namespace lumabridge
