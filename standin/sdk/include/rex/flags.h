// The flags that the runtime and its GPU plugin own; their defaults and help texts are in core/flags.cpp.
#pragma once

#include <rex/cvar.h>

// Declares a function, here FLAGS_game_data_root_storage_(), that returns a reference to the
// value. The type has to match the one in REX_DEFINE_FLAG: on some platforms a function's return
// type is not part of its linker name, so a mismatch could link unnoticed.
REX_DECLARE_FLAG(std::string, game_data_root);
REX_DECLARE_FLAG(std::string, user_data_root);
REX_DECLARE_FLAG(std::string, cache_root);
REX_DECLARE_FLAG(std::string, profile_root);
REX_DECLARE_FLAG(std::string, profile_name);

REX_DECLARE_FLAG(std::string, log_level);
REX_DECLARE_FLAG(std::string, log_file);
REX_DECLARE_FLAG(bool, achievements_cache_only);
REX_DECLARE_FLAG(int32_t, user_language);

REX_DECLARE_FLAG(int32_t, monitor);
REX_DECLARE_FLAG(bool, fullscreen);
REX_DECLARE_FLAG(bool, fullscreen_exclusive);
REX_DECLARE_FLAG(int32_t, window_width);
REX_DECLARE_FLAG(int32_t, window_height);
REX_DECLARE_FLAG(int32_t, video_mode_width);
REX_DECLARE_FLAG(int32_t, video_mode_height);
// The FlagValue concept admits bool, int32_t, double and std::string, so a fractional setting has
// to be a double; a float would not compile at its definition.
REX_DECLARE_FLAG(double, video_mode_refresh_rate);
REX_DECLARE_FLAG(bool, vblank_follows_display);
REX_DECLARE_FLAG(bool, vsync);
REX_DECLARE_FLAG(bool, present_letterbox);

REX_DECLARE_FLAG(std::string, gpu_plugin);
REX_DECLARE_FLAG(std::string, gpu_backend);
REX_DECLARE_FLAG(std::string, gpu_adapter);
REX_DECLARE_FLAG(int32_t, draw_resolution_scale_x);
REX_DECLARE_FLAG(int32_t, draw_resolution_scale_y);
REX_DECLARE_FLAG(int32_t, anisotropic_override);
REX_DECLARE_FLAG(bool, store_shaders);
REX_DECLARE_FLAG(bool, occlusion_query_enable);

REX_DECLARE_FLAG(std::string, keybind_a);
REX_DECLARE_FLAG(std::string, keybind_b);
REX_DECLARE_FLAG(bool, debug_hotkeys);
