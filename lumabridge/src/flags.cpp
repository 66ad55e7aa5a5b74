/*
 * Defines the renderer's flags, each with a type, a default, the shared category and the help text
 * a user sees. Other code reads them by name through REX_FLAG, and a help text that says "read at
 * startup" means that a change waits for the next run. Many defaults are not settings in
 * themselves: a 0 or a negative number often hands the choice to the game's profile, the screen or
 * the filter. Several flags depend on one another, and the start-up decisions in view_settings.cpp
 * settle those that concern the main 3D view.
 */
#include "lumabridge/src/flags.h"

using lumabridge::kFlagCategory;

REX_DEFINE_FLAG(bool, lumabridge, false, kFlagCategory,
                "Draw the game with Lumabridge instead of the SDK's Xenos emulation (read at startup). Off in the "
                "library; a game that is ready turns it on in its own configuration (D56). If it cannot start, the "
                "Xenos path draws");
// The upscaler names have to match the table in view_settings.cpp letter for letter, and a new
// mode needs a row there as well as its name in this text. FindUpscalerMode returns null for the
// remaining values.
REX_DEFINE_FLAG(std::string, lumabridge_antialiasing, "smaa", kFlagCategory,
                "Antialiasing (read at startup): smaa or fxaa on the finished scene, before the HUD (needs the game's "
                "profile to name the scene's resolve); dlaa, NVIDIA DLSS at the render resolution before the game's "
                "post-processing (needs the game's hooks to mark its views; SMAA where DLSS is not available); or off. "
                "Experimental, not finished (D53): dlss_quality, dlss_balanced, dlss_performance or "
                "dlss_ultra_performance, the 3D view drawn at a lower resolution and upscaled by DLSS; fsr_native, AMD "
                "FSR 3.1 at the render resolution, and fsr_quality, fsr_balanced, fsr_performance or "
                "fsr_ultra_performance, upscaled by FSR 3.1 (D116)");
REX_DEFINE_FLAG(std::string, lumabridge_dlss_model, "", kFlagCategory,
                "DLSS's model, for dlaa and the dlss_* modes (read at startup, D156): empty or transformer, NVIDIA's "
                "default for the mode (render preset 0, a Transformer model in DLSS 310: K for DLAA, Quality and "
                "Balanced, M for Performance, L for Ultra Performance); cnn, the CNN model (render preset F, which "
                "DLSS 310.9 takes, E too; 310.5.3 has no E); a letter A to Z, that render preset (for tests). A hint "
                "to NGX: the NVIDIA App's DLSS override wins over it, and NGX takes the mode's default for a preset "
                "its DLSS does not have");
// The model flag is a request that NGX may override, so this log is the way to learn which preset
// really ran.
REX_DEFINE_FLAG(bool, lumabridge_dlss_log, false, kFlagCategory,
                "NGX's own log at its verbose level, in the game's log (read at startup, D156): the DLSS it loaded and "
                "the render preset it used, which lumabridge_dlss_model asked for");
// DecideUpscaler copies this for whichever upscaler came up, FSR 3.1 as well as DLSS. Without an
// upscaler it has no effect there.
REX_DEFINE_FLAG(bool, lumabridge_object_motion, true, kFlagCategory,
                "DLSS (DLAA and the DLSS modes): motion vectors of their own for the objects that move on their own, "
                "characters and animated props (read at startup); false: the camera's motion only");
// False does not rule the vote out: a view found from the draws has no hook to give it a matrix,
// so DecideUpscaler turns the vote on regardless.
REX_DEFINE_FLAG(bool, lumabridge_camera_vote, false, kFlagCategory,
                "DLSS and FSR 3.1: the camera's motion found by a vote of the main view's draws (their "
                "world-view-projection this frame and the last, D118) instead of the matrix the game's view hook gives "
                "(read at startup); the log compares the two where the game has the hook");
// Choosing `hooks` also ends the search among the draws, and with it the handling of a view over
// two frames, since RequireView then returns early. A word other than hooks or auto falls back to
// the profile's choice.
REX_DEFINE_FLAG(std::string, lumabridge_views, "", kFlagCategory,
                "DLSS and FSR 3.1: where the main 3D view starts and ends (read at startup): hooks (the game's "
                "BeginView / EndViewGeometry, D47), auto (found from the draws, up to the profile's "
                "upscale_resolve_caller, with the camera vote: D119), or empty for the profile's choice");
// On a 120 Hz display the game would run at 60, and each of its frames is preceded by a generated
// one, 8.3 ms apart. DecideLateEvaluation also reads this flag and gives up the late evaluation
// when it is on, even if frame generation later fails to load.
REX_DEFINE_FLAG(bool, lumabridge_frame_generation, false, kFlagCategory,
                "AMD FSR 3.1 frame generation (read at startup, D123): a frame between each two of the game's, "
                "presented before the game's. Needs DLSS or FSR 3.1 (their 3D view and motion vectors) and a game "
                "running at half the display's refresh rate; with V-Sync the two are shown a refresh apart");
REX_DEFINE_FLAG(bool, lumabridge_pipeline_storage, true, kFlagCategory,
                "Keep the shaders and pipelines used between runs, and prepare them at startup (read at startup)");
// With lumabridge_skip_steady_passes on as well, a pass that repeats frame after frame is exempt
// from this wait, while other offscreen draws still wait.
REX_DEFINE_FLAG(bool, lumabridge_wait_offscreen_pipelines, true, kFlagCategory,
                "A draw into a target not of the game's output size (post-processing, masks, shadows) waits for its "
                "shaders and pipeline instead of being skipped (D101); false: skipped, as the scene's draws");
// The copy has to be finished before the lock returns, so a lock on such a texture can hold the
// game until the GPU has caught up. That is the price of the CPU seeing what was drawn.
REX_DEFINE_FLAG(bool, lumabridge_read_back_locks, true, kFlagCategory,
                "A texture the GPU resolved into, locked by the game, is copied back into guest memory before the lock "
                "returns, as the console's memory holds the resolve (D171): the CPU reads what the GPU drew "
                "(Stagelark 2's faces and instrument finishes). Needs the game's TextureLock hook");
REX_DEFINE_FLAG(bool, lumabridge_skip_steady_passes, true, kFlagCategory,
                "A pass the game draws frame after frame does not wait for its pipelines as other offscreen draws do: "
                "skipped until they are ready, it mends itself, and a slow pipeline does not stop the game (D126); "
                "false: every offscreen draw waits");
REX_DEFINE_FLAG(bool, lumabridge_fill_screen, true, kFlagCategory,
                "Fill an output that is not 16:9, with a render scale per axis, when the game's hooks widen its "
                "cameras (read at startup); false: the 16:9 image with bars");
// The value is width divided by height, so 3440x1440 is 2.3889. On a 2560x1440 output that ratio
// leaves an image about 1072 lines high, and bars share the other 368.
REX_DEFINE_FLAG(double, lumabridge_aspect, 0, kFlagCategory,
                "With lumabridge_fill_screen, the image's aspect ratio (read at startup, D104): 0 = the output's, "
                "which it fills; another (2.3889 for 21:9, 3.5556 for 32:9) renders the game at that ratio, with bars "
                "where the output is narrower or wider");
// lumabridge_precise_gate and lumabridge_present_with_swaps build on this thread, so turning it
// off takes their effect away too.
REX_DEFINE_FLAG(bool, lumabridge_thread, true, kFlagCategory,
                "Run the renderer on a thread of its own (read at startup, D71): the game's render thread only "
                "captures what each D3D call needs, and the renderer's thread draws, through DiligentCore and the "
                "driver. Off: all of it on the game's render thread, inside its D3D calls");
// If the game submitted 10 commands before a signal and has queued 15 more since, the signal waits
// for the first 10 and not for all 25.
REX_DEFINE_FLAG(bool, lumabridge_precise_gate, true, kFlagCategory,
                "With the renderer's own thread (read at startup, D142): the command processor's signals to the game "
                "wait only for the commands the game had submitted before each one (the SDK's change 88), not for "
                "everything it has queued since, so the game's waits for the GPU overlap with the renderer's work. "
                "Off: every signal waits for everything (D71)");
// Trades latency for steadiness: a frame may be shown later than the game's own Present call, but
// a delay on the game's CPU is absorbed by the frame it runs ahead.
REX_DEFINE_FLAG(bool, lumabridge_present_with_swaps, false, kFlagCategory,
                "Show each frame when the command processor executes the game's swap for it, as the SDK's presenters "
                "do, instead of when the game calls Present (read at startup, D86): the game's CPU runs a frame ahead, "
                "and its delays then do not reach the screen. Needs the renderer's own thread (lumabridge_thread)");
// The same filter enlarges the 3D view when lumabridge_scene_scale shrinks it, so it can matter
// even if the finished image already fits the window.
REX_DEFINE_FLAG(std::string, lumabridge_scaling, "bilinear", kFlagCategory,
                "How the image is scaled into the window when the internal resolution is lower (read at startup, "
                "D115): bilinear; fsr, AMD FidelityFX Super Resolution 1; nis, NVIDIA Image Scaling");
// The default is negative because 0 is a real choice, no sharpening at all, and so cannot also
// stand for the filter's own default.
REX_DEFINE_FLAG(double, lumabridge_sharpness, -1, kFlagCategory,
                "Sharpening when presenting, 0 to 1 (read at startup, D115): with bilinear AMD CAS, with fsr FSR 1's "
                "RCAS, with nis NIS's own; 0 none; negative, the filter's default (bilinear none, fsr RCAS at 0.2 "
                "stops, nis 0.5)");
// A scale of 1.5 turns a 1280x720 target into 1920x1080. Below 1 the whole image is already
// smaller than the game's, and DecideSceneScale then ignores lumabridge_scene_scale.
REX_DEFINE_FLAG(double, lumabridge_resolution_scale, 0, kFlagCategory,
                "Render scale, host pixels per guest pixel (read at startup). 0: from the screen, the largest at which "
                "the game's image fits the monitor or the window (at least 1). Below 1, down to 0.25 (D175): only the "
                "game's output-size targets are drawn at it, every smaller one at least at its own size");
// A fraction of 0.5 halves both sides and leaves a quarter of the pixels. DecideSceneScale raises
// smaller values to 0.125, treats 0.999 and above as the full resolution, and ignores the flag
// altogether with an upscaler on.
REX_DEFINE_FLAG(double, lumabridge_scene_scale, 0, kFlagCategory,
                "The main 3D view's resolution as a fraction of the render resolution on each axis, 0.125 to 1 (read "
                "at startup, D174): drawn smaller, then scaled up where DLSS would be by lumabridge_scaling (fsr, nis "
                "or bilinear) and sharpened by lumabridge_sharpness, so the HUD and the game's effects stay at the "
                "render resolution; it may go below the game's own resolution. 0 or 1: the render resolution. Needs "
                "the game's views (an upscale point or view hooks); not with DLSS or FSR 3.1");
// DecideAmbientOcclusion checks that the view can be found before it sets the passes up. Without a
// view it logs a warning and leaves the effect off, whatever quality was asked for.
REX_DEFINE_FLAG(std::string, lumabridge_ao, "off", kFlagCategory,
                "Ambient occlusion of Lumabridge's own on the main 3D view (read at startup, D178): off, low, medium, "
                "high or ultra (XeGTAO's quality levels). At the view's end, before DLSS, FSR 3.1 or the scene's "
                "scaling and before the game's post-processing. Needs the game's views (an upscale point or view "
                "hooks) and a radius (the game's profile, or lumabridge_ao_radius)");
// Games differ in how long a world unit is, so no single number would suit them all and the
// default defers to the profile.
REX_DEFINE_FLAG(double, lumabridge_ao_radius, 0, kFlagCategory,
                "The ambient occlusion's reach in the game's world units (read at startup, D178). 0: the game's "
                "profile's");
REX_DEFINE_FLAG(double, lumabridge_ao_strength, 1, kFlagCategory,
                "The ambient occlusion's strength (read at startup, D178): 1 as computed, 0.5 half, 2 doubled");
// With the default, a pixel of luminance 0.7 is darkened in full and one between 0.85 and 1 less
// and less. At 1 the fading range is empty, so no pixel is spared.
REX_DEFINE_FLAG(double, lumabridge_ao_bright, 0.85, kFlagCategory,
                "The luminance (0-1) from which the ambient occlusion fades out, to none on white (read at startup, "
                "D178): lamps, screens and fire are not darkened. 1: never");
// The copies cost time, so ViewState::Keeps bounds them: a new one is due for the first
// translucent draw and again after depth has been written, up to 32 in a view. Beyond that, the
// last copy has to serve.
REX_DEFINE_FLAG(bool, lumabridge_ao_spare_translucent, true, kFlagCategory,
                "The ambient occlusion spares the light that translucent draws (light beams, haze) added over a "
                "surface: the view's color copied before each run of them (read at startup, D188). False: the whole "
                "pixel darkened, as before");
REX_DEFINE_FLAG(bool, lumabridge_ao_debug, false, kFlagCategory,
                "The ambient occlusion's multiplier drawn in place of the 3D view, to tune its radius (read at "
                "startup, D178)");
// For a 1920x1080 view, half means 960x540, or 518,400 pixels in place of 2,073,600. The
// enlargement follows depth so that the darkening does not bleed across the edges of objects.
REX_DEFINE_FLAG(std::string, lumabridge_ao_resolution, "full", kFlagCategory,
                "The resolution the ambient occlusion is computed at (read at startup, D184): full (the 3D view's) or "
                "half (half its width and height, a quarter of the work, enlarged by depth onto the view)");
// 0 means automatic here, not off. Each 3x3 pass reaches one pixel further, so two cover 5x5
// pixels and four cover 9x9.
REX_DEFINE_FLAG(int32_t, lumabridge_ao_denoise, 0, kFlagCategory,
                "The ambient occlusion's denoise passes, the last included (read at startup, D187): 1-4, each one more "
                "edge-aware 3x3 blur of its noise (smoother, a little softer). 0: one with a temporal upscaler (DLSS, "
                "FSR 3.1), which accumulates the noise away, two without");
REX_DEFINE_FLAG(double, lumabridge_ao_denoise_blur, 1.2, kFlagCategory,
                "The ambient occlusion's denoise: the weight of a pixel against its neighbors' (read at startup, D187; "
                "XeGTAO's denoise blur beta): 1.2 XeGTAO's; lower blurs the grain more");
// Temporal upscalers profit from noise that changes, as they average over frames. Without one, the
// averaging is left to the eye, so a low frame rate makes the change visible as shimmer.
REX_DEFINE_FLAG(bool, lumabridge_ao_noise_moves, false, kFlagCategory,
                "The ambient occlusion's noise pattern changed in every frame without a temporal upscaler too (read at "
                "startup, D187): at a high frame rate the eye averages the grain away; it may shimmer");
// DecideMipBias adds the upscaler's bias to this one when an upscaler is on, and limits the sum to
// between -4 and 4. A sum of 0 leaves the view's textures alone.
REX_DEFINE_FLAG(double, lumabridge_texture_lod_bias, 0, kFlagCategory,
                "The main 3D view's textures sharper (negative) or softer (positive), in mip levels, on top of what "
                "its resolution gives (read at startup, D178): -0.5 or -1 sharpen the venue's textures, and may make "
                "fine patterns shimmer in motion. Needs the game's views (an upscale point or view hooks). 0: as the "
                "resolution gives");
// A view drawn at half the display's width and height already gets log2(0.5) = -1 from its reduced
// targets, so -1 here brings it to -2. DecideMipBias leaves this flag out when no upscaler is
// running.
REX_DEFINE_FLAG(double, lumabridge_upscaler_lod_bias, 0, kFlagCategory,
                "With DLSS, DLAA or FSR 3.1, a bias added to the main 3D view's textures, in mip levels (read at "
                "startup, D178): -1 is AMD's and Arm's advice for temporal upscalers (log2 of the render to the "
                "display resolution, which the reduced targets already get, minus one), whose accumulation over frames "
                "resolves the detail a single frame would show as shimmer. 0: the resolution's alone");
// This is a lower limit and not a multiplier on the render scale: at a render scale of 3, a value
// of 2 changes nothing. At a render scale of 1 it turns a 1024x1024 map into 2048x2048, with four
// times the pixels to fill and store.
REX_DEFINE_FLAG(double, lumabridge_shadow_scale, 0, kFlagCategory,
                "The shadow maps' scale, host pixels per guest pixel on both axes (read at startup, D92): the depth "
                "passes with no color target that are not of the game's output size are drawn at least at this scale "
                "(2: twice the game's resolution, 4: four times). 0, or below the render scale: the render scale, as "
                "everything else");
// From an output of 1280x720, 640x360 is the size divided by 2 and 320x180 by 4. A blur that steps
// by guest pixels would leave gaps between its samples on an enlarged copy, which is where the
// lattice comes from.
REX_DEFINE_FLAG(bool, lumabridge_unscaled_screen_fractions, true, kFlagCategory,
                "For a game whose profile asks for it (read at startup, D127): the reduced copies of the screen its "
                "post-processing works on (the output size divided by a whole number, as 640x360 and 320x180) are "
                "drawn at the game's resolution, as on the console, so that its bloom and blurs show no lattice; "
                "false: at the render scale, as everything else");
// Two bits hold four values: 0, 1/3, 2/3 and 1. An alpha of 0.4 would come back as 1/3, which
// shows as steps wherever the game blends with it.
REX_DEFINE_FLAG(bool, lumabridge_float_7e3_full_alpha, true, kFlagCategory,
                "For a game whose profile asks for it (read at startup, D137): a resolve of a 2_10_10_10_FLOAT render "
                "target keeps its alpha at the host's precision, clamped to 0-1; false: rounded to the format's 2 "
                "bits, as the console's EDRAM stores it");
// Memory is traded against late readers: a game that samples a resolve long after making it finds
// the picture only while the texture is kept. A lower limit can therefore lose images, not just
// save space.
REX_DEFINE_FLAG(int32_t, lumabridge_resolved_memory_mb, 384, kFlagCategory,
                "Resolved textures unused for a minute that still hold the game's resolve are kept while all the "
                "resolved textures take at most this many MB, as the console's memory keeps a resolve until something "
                "writes there; above it the least recently used are freed (D96). 0: freed after a minute unused, as "
                "before D96");
// Has no effect together with lumabridge_gpu_passes, which keeps the recording on the renderer's
// thread.
REX_DEFINE_FLAG(bool, lumabridge_record_thread, false, kFlagCategory,
                "The DiligentCore calls recorded on a thread of their own while the renderer's thread prepares the "
                "next commands (D154)");
// At 60 Hz the interval is 16.7 ms, so the GPU has to work less than about 13.3 ms, and 16
// Presents span roughly a quarter of a second. The load test separates a queue that is merely too
// full from a GPU that is late, where dropping a frame would not help.
REX_DEFINE_FLAG(bool, lumabridge_display_queue_drain, true, kFlagCategory,
                "With the record thread (D154) and V-Sync: when the display's queue holds a frame more than it needs "
                "(the frame before still unfinished at 16 Presents in a row while the GPU works under 80 % of the "
                "interval), one frame is not shown, which ends the frame of latency and the uneven frame times it "
                "brought (D172); false: never");
// A delay makes a wrong assumption show up on a single thread: an operation that reads state
// changed after it was queued gives a different picture than at 0.
REX_DEFINE_FLAG(int32_t, lumabridge_record_delay, 0, kFlagCategory,
                "Testing the record stage (record_queue): the DiligentCore calls the renderer has turned into "
                "operations run every this many commands instead of at once, on the same thread; 0: at once");
// UploadAhead::FollowFlag reads this again at each frame end, so a change takes effect while the
// game runs. The limit counts draws, not commands, and 0 or less turns looking ahead off.
REX_DEFINE_FLAG(int32_t, lumabridge_upload_ahead, 256, kFlagCategory,
                "Uploads ahead (D98): the vertex and index data of up to this many draws queued behind a draw are "
                "uploaded with its own, up to the frame's end, so that their copies end the render pass once; 0: each "
                "draw uploads its own");
// The direct path rounds the ramp's result just as the intermediate texture would, so switching
// the flag should change the cost and not the picture.
REX_DEFINE_FLAG(bool, lumabridge_present_one_pass, true, kFlagCategory,
                "The front buffer through the gamma ramp straight into the window's image when it is of the window's "
                "size and nothing scales it (D163): one pass instead of the ramp into a texture, a clear and a copy. "
                "The same picture (the ramp's result rounded as the texture held it); false: as before");
// The flag alone is not enough: DecideLateEvaluation also wants a DLSS mode whose input is smaller
// than the render size, and frame generation not asked for. If frames take 8 and 16 ms and 4 ms of
// the second are the evaluation, moving it gives 12 and 12.
REX_DEFINE_FLAG(bool, lumabridge_upscale_late, false, kFlagCategory,
                "DLSS's evaluation one frame late (D164): at the upscale point the motion vectors are drawn and the "
                "last evaluated image is used, and this view's evaluation runs first thing in the next frame. Evens "
                "the GPU time of a game whose frames alternate a light and a heavy one (a view over two frames, D159); "
                "the 3D image then shows one view later. Not with DLAA, FSR 3.1 nor frame generation; read at startup "
                "(experimental)");
// At 60 frames a second a report comes about every 10 seconds. Since the record thread stays off
// meanwhile, CPU times taken with this on do not represent a run that uses that thread.
REX_DEFINE_FLAG(bool, lumabridge_gpu_passes, false, kFlagCategory,
                "For measuring: the GPU time of each kind of pass in the log every 600 frames (a timestamp at each "
                "change of the draws' target, the clears, the resolves, the antialiasing, the upscaler, the uploads "
                "and the present; read at startup). While it is on the record thread (D154) is not started: the "
                "DiligentCore calls are recorded on the renderer's thread");
