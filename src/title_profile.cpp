/*
 * Gives the renderer one constant table about the game: where its device structure keeps graphics
 * state, how its resource objects pack their sizes, and which caller's copy marks the finished
 * scene. The table also carries a function that hands the game's shaders to a consumer.
 * GetTitleProfile is the way to it from outside, and nothing in it changes at run time.
 */
#include "src/title_profile.h"

#include "base/build_info.h"
#include "src/ark.h"

namespace sl2 {
namespace {

// The one copy of the finished scene, made before the HUD: it both ends the 3D view and feeds the antialiasing.
constexpr uint32_t kSceneResolveCaller = 0x8260C9D4;

// The spacing of the register blocks shows four bytes to a register, so a changed offset can be
// checked against its neighbour: 0x28CC plus 21 times 4 is 0x2920, and 5 times 4 more is 0x2934.
// The first block ends at 0x28C0 and leaves a gap of 12 bytes. The two float constant areas start
// 4096 bytes apart, at 1920 and 6016, and the second ends where bool_loop_constants begins.
constexpr lumabridge::Profile kProfile = {
    .name = "Stagelark 2 (5D4E0711)",
    .xdk = "2.0.7645",
    .device =
        {
            .vs_constants_dirty = 0,
            .ps_constants_dirty = 8,
            .fetch_constants_dirty = 24,
            .fetch_dirty_slot0_bit = 31,
            .command_buffer_write = 48,
            .fetch_constants = 1152,
            .vs_float_constants = 1920,
            .ps_float_constants = 6016,
            .bool_loop_constants = 10112,
        },
    .register_blocks = {{
        {.offset = 0x2880, .first_register = 0x2000, .count = 16},
        {.offset = 0x28CC, .first_register = 0x2100, .count = 21},
        {.offset = 0x2920, .first_register = 0x2180, .count = 5},
        {.offset = 0x2934, .first_register = 0x2200, .count = 12},
        {.offset = 0x2964, .first_register = 0x2280, .count = 21},
        {.offset = 0x29B8, .first_register = 0x2300, .count = 38},
        {.offset = 0x2A50, .first_register = 0x2380, .count = 8},
    }},
    .device_flags = 0x2ABC,
    .vertex_declaration = 0x2E2C,
    .index_buffer = 0x3094,
    .render_targets = 0x3098,
    .depth_stencil = 0x30A8,
    .pixel_shader = 0x3194,
    .vertex_shader = 0x3198,
    .predication = 0x31A4,
    .inline_draw_end = 0x3484,
    .objects =
        {
            .texture_fetch_constant = 28,
            .surface_info = 24,
            .surface_target_info = 28,
            .surface_size = 36,
            .width_shift = 18,
            .width_bits = 14,
            .height_shift = 3,
            .height_bits = 15,
            .buffer_base = 24,
            .buffer_size = 28,
        },
    .output_width = 1280,
    .output_height = 720,
    .scene_resolve_caller = kSceneResolveCaller,
    .upscale_resolve_caller = kSceneResolveCaller,
    .widen_cameras = true,
    .ao_radius = 18.0f,
    .title_id = build::kTitleId,
    .shader_reader = [](const std::filesystem::path& gameDataRoot, const lumabridge::ShaderFileConsumer& consumer,
                        const lumabridge::Profile&) { ReadProfileShaders(gameDataRoot, consumer); },
};

}  // namespace

const lumabridge::Profile& GetTitleProfile() { return kProfile; }

}  // namespace sl2
