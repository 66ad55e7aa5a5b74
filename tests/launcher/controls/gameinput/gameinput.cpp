#include <cstdlib>

// The launcher has none of GameInput's layouts, so it must never call this.
extern "C" __declspec(dllexport) long GameInputCreate(void**) { std::abort(); }
