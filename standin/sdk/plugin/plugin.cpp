// The library that the game host loads before it applies the launcher's options. The plugin's flags and its graphics
// system are linked into the program (see gpu/), as the two would otherwise have to share a C++ run-time library.

extern "C" const char* rex_gpu_plugin_name() { return "xenos"; }
