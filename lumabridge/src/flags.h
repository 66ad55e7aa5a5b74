#pragma once

#include <rex/cvar.h>

#include <cstdint>
#include <string>

namespace lumabridge {
inline constexpr const char* kFlagCategory = "Lumabridge";
}

// The renderer's flags; flags.cpp has their defaults and what they do. Each is read once, when the renderer starts,
// unless it says when else.

REX_DECLARE_FLAG(bool, lumabridge);
REX_DECLARE_FLAG(std::string, lumabridge_antialiasing);
REX_DECLARE_FLAG(std::string, lumabridge_dlss_model);
REX_DECLARE_FLAG(bool, lumabridge_dlss_log);
REX_DECLARE_FLAG(bool, lumabridge_object_motion);
REX_DECLARE_FLAG(bool, lumabridge_camera_vote);
REX_DECLARE_FLAG(std::string, lumabridge_views);
REX_DECLARE_FLAG(bool, lumabridge_frame_generation);
REX_DECLARE_FLAG(bool, lumabridge_pipeline_storage);          // When the draw path is set up.
REX_DECLARE_FLAG(bool, lumabridge_wait_offscreen_pipelines);  // At each draw.
REX_DECLARE_FLAG(bool, lumabridge_read_back_locks);           // At each lock of a texture.
REX_DECLARE_FLAG(bool, lumabridge_skip_steady_passes);        // At each draw.
REX_DECLARE_FLAG(bool, lumabridge_fill_screen);
REX_DECLARE_FLAG(double, lumabridge_aspect);
REX_DECLARE_FLAG(bool, lumabridge_thread);
REX_DECLARE_FLAG(bool, lumabridge_precise_gate);
REX_DECLARE_FLAG(bool, lumabridge_present_with_swaps);
REX_DECLARE_FLAG(std::string, lumabridge_scaling);
REX_DECLARE_FLAG(double, lumabridge_sharpness);
REX_DECLARE_FLAG(double, lumabridge_resolution_scale);
REX_DECLARE_FLAG(double, lumabridge_scene_scale);
REX_DECLARE_FLAG(std::string, lumabridge_ao);
REX_DECLARE_FLAG(double, lumabridge_ao_radius);
REX_DECLARE_FLAG(double, lumabridge_ao_strength);
REX_DECLARE_FLAG(double, lumabridge_ao_bright);
REX_DECLARE_FLAG(bool, lumabridge_ao_spare_translucent);
REX_DECLARE_FLAG(bool, lumabridge_ao_debug);
REX_DECLARE_FLAG(std::string, lumabridge_ao_resolution);
REX_DECLARE_FLAG(int32_t, lumabridge_ao_denoise);
REX_DECLARE_FLAG(double, lumabridge_ao_denoise_blur);
REX_DECLARE_FLAG(bool, lumabridge_ao_noise_moves);
REX_DECLARE_FLAG(double, lumabridge_texture_lod_bias);
REX_DECLARE_FLAG(double, lumabridge_upscaler_lod_bias);
REX_DECLARE_FLAG(double, lumabridge_shadow_scale);
REX_DECLARE_FLAG(bool, lumabridge_unscaled_screen_fractions);
REX_DECLARE_FLAG(bool, lumabridge_float_7e3_full_alpha);
REX_DECLARE_FLAG(int32_t, lumabridge_resolved_memory_mb);  // At each frame end.
REX_DECLARE_FLAG(bool, lumabridge_record_thread);          // At each frame end.
REX_DECLARE_FLAG(bool, lumabridge_display_queue_drain);    // At each frame end.
REX_DECLARE_FLAG(int32_t, lumabridge_record_delay);        // At each frame end.
REX_DECLARE_FLAG(int32_t, lumabridge_upload_ahead);        // At each frame end.
REX_DECLARE_FLAG(bool, lumabridge_present_one_pass);       // At each present.
REX_DECLARE_FLAG(bool, lumabridge_upscale_late);
REX_DECLARE_FLAG(bool, lumabridge_gpu_passes);
