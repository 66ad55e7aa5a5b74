/*
 * Defines the runtime's settings, each with its type, default, group and help text. Code elsewhere
 * reads them by name through REX_FLAG; the graphics system, for one, reads its two pacing flags
 * anew on each wait for a vertical blank, so a change to them acts from the next wait. No range is
 * given here, so whoever reads a number has to limit it.
 */
#include <rex/flags.h>

// clang-format off
REX_DEFINE_FLAG(std::string, game_data_root, "", "Runtime", "The folder that holds default.xex");
REX_DEFINE_FLAG(std::string, user_data_root, "", "Runtime", "The folder of saves and downloadable content");
REX_DEFINE_FLAG(std::string, cache_root, "", "Runtime", "The folder of shader and pipeline caches");
REX_DEFINE_FLAG(std::string, profile_root, "", "Runtime", "The folder of the player's profile");
REX_DEFINE_FLAG(std::string, profile_name, "", "Runtime", "The name of the player's profile");

// SetLogLevel also takes "warn". It compares exactly, so "Info" is refused and the former level
// stays.
REX_DEFINE_FLAG(std::string, log_level, "info", "Runtime", "trace, debug, info, warning, error or off");
REX_DEFINE_FLAG(std::string, log_file, "", "Runtime", "The log file; empty: in the folder logs beside the program");
REX_DEFINE_FLAG(bool, achievements_cache_only, false, "Runtime", "Write the title's achievement list and quit");
REX_DEFINE_FLAG(int32_t, user_language, 1, "Runtime", "The console's language, by its number (1 is English)");

REX_DEFINE_FLAG(int32_t, monitor, 0, "Display", "The monitor, counted from 1 with the primary one first");
REX_DEFINE_FLAG(bool, fullscreen, false, "Display", "Cover the monitor");
REX_DEFINE_FLAG(bool, fullscreen_exclusive, false, "Display", "In fullscreen, switch the monitor to the window's size");
REX_DEFINE_FLAG(int32_t, window_width, 1280, "Display", "The window's width in pixels");
REX_DEFINE_FLAG(int32_t, window_height, 720, "Display", "The window's height in pixels");
REX_DEFINE_FLAG(int32_t, video_mode_width, 1280, "Display", "The width of the console's video mode");
REX_DEFINE_FLAG(int32_t, video_mode_height, 720, "Display", "The height of the console's video mode");
// VerticalBlankPeriod limits this to between 24 and 240 Hz: 500 counts as 240, a period of about
// 4.17 ms.
REX_DEFINE_FLAG(double, video_mode_refresh_rate, 60.0, "Display", "The emulated vertical blank's rate in Hz");
REX_DEFINE_FLAG(bool, vblank_follows_display, false, "Display", "The display paces the game (V-Sync)");
// When false, the period is 1 ms whatever video_mode_refresh_rate says.
REX_DEFINE_FLAG(bool, vsync, true, "Display", "Pace the game by the emulated vertical blank; false: 1000 Hz");
REX_DEFINE_FLAG(bool, present_letterbox, true, "Display", "Keep the picture's shape instead of stretching it");

// LoadGpuPlugin knows no name but "xenos" and returns null for an empty one, so the choice has to
// be filled in before that call.
REX_DEFINE_FLAG(std::string, gpu_plugin, "", "GPU", "The GPU plugin; empty: the application's choice");
REX_DEFINE_FLAG(std::string, gpu_backend, "any", "GPU", "The plugin's graphics API: any, d3d12 or vulkan");
REX_DEFINE_FLAG(std::string, gpu_adapter, "", "GPU", "The graphics card as vendor:device in hexadecimal; empty: any");
REX_DEFINE_FLAG(int32_t, draw_resolution_scale_x, 1, "GPU", "The Xenos path's horizontal render scale");
REX_DEFINE_FLAG(int32_t, draw_resolution_scale_y, 1, "GPU", "The Xenos path's vertical render scale");
// From 2 up, the ratio is 2 to the power of the value less one: 3 gives 2^2 = 4x and 5 gives 2^4 =
// 16x.
REX_DEFINE_FLAG(int32_t, anisotropic_override, 3, "GPU", "5: 16x, 4: 8x, 3: 4x, 2: 2x, 0: off, -1: as the game asks");
REX_DEFINE_FLAG(bool, store_shaders, true, "GPU", "Keep the Xenos path's shaders between runs");
REX_DEFINE_FLAG(bool, occlusion_query_enable, true, "GPU", "Measure occlusion queries; false: a fake sample count");

REX_DEFINE_FLAG(std::string, keybind_a, "Return", "Input", "The keys of the A button, joined by commas");
REX_DEFINE_FLAG(std::string, keybind_b, "Escape", "Input", "The keys of the B button, joined by commas");
REX_DEFINE_FLAG(bool, debug_hotkeys, true, "Input", "Let the developers' key binds act");
// clang-format on
