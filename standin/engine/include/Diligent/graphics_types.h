// Enumerations that several kinds of object share.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Diligent {

// Specialised for the enumerations whose values are bits, so that combining them keeps the type.
template <class E>
inline constexpr bool kIsFlagEnum = false;

template <class E>
concept FlagEnum = kIsFlagEnum<E>;

template <FlagEnum E>
constexpr E operator|(E a, E b) {
  return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) | static_cast<std::underlying_type_t<E>>(b));
}
template <FlagEnum E>
constexpr E operator&(E a, E b) {
  return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) & static_cast<std::underlying_type_t<E>>(b));
}
template <FlagEnum E>
constexpr E& operator|=(E& a, E b) {
  return a = a | b;
}

enum BIND_FLAGS : uint32_t {
  BIND_NONE = 0,
  BIND_VERTEX_BUFFER = 1 << 0,
  BIND_INDEX_BUFFER = 1 << 1,
  BIND_UNIFORM_BUFFER = 1 << 2,
  BIND_SHADER_RESOURCE = 1 << 3,
  BIND_RENDER_TARGET = 1 << 4,
  BIND_DEPTH_STENCIL = 1 << 5,
  BIND_UNORDERED_ACCESS = 1 << 6,
};
template <>
inline constexpr bool kIsFlagEnum<BIND_FLAGS> = true;

enum USAGE : uint8_t {
  USAGE_IMMUTABLE,  // Filled at creation, then only read.
  USAGE_DEFAULT,    // GPU memory, written by draws, copies and updates.
  USAGE_DYNAMIC,    // Uniform, vertex and index buffers mapped with discard. The contents last until the frame ends.
  USAGE_STAGING,    // The destination of a copy that the CPU then maps and reads.
};

enum CPU_ACCESS_FLAGS : uint8_t { CPU_ACCESS_NONE, CPU_ACCESS_READ, CPU_ACCESS_WRITE };

enum MAP_TYPE : uint8_t { MAP_READ, MAP_WRITE };

enum MAP_FLAGS : uint8_t { MAP_FLAG_NONE, MAP_FLAG_DISCARD };

// What a whole buffer or texture is ready for. A buffer can be in several reading states at once.
enum RESOURCE_STATE : uint32_t {
  RESOURCE_STATE_UNKNOWN = 0,
  RESOURCE_STATE_UNDEFINED = 1 << 0,
  RESOURCE_STATE_VERTEX_BUFFER = 1 << 1,
  RESOURCE_STATE_CONSTANT_BUFFER = 1 << 2,
  RESOURCE_STATE_INDEX_BUFFER = 1 << 3,
  RESOURCE_STATE_RENDER_TARGET = 1 << 4,
  RESOURCE_STATE_UNORDERED_ACCESS = 1 << 5,
  RESOURCE_STATE_DEPTH_WRITE = 1 << 6,
  RESOURCE_STATE_DEPTH_READ = 1 << 7,  // The state in which shaders read a depth-stencil texture.
  RESOURCE_STATE_SHADER_RESOURCE = 1 << 8,
  RESOURCE_STATE_COPY_DEST = 1 << 9,
  RESOURCE_STATE_COPY_SOURCE = 1 << 10,
  RESOURCE_STATE_PRESENT = 1 << 11,
};
template <>
inline constexpr bool kIsFlagEnum<RESOURCE_STATE> = true;

enum RESOURCE_STATE_TRANSITION_MODE : uint8_t {
  RESOURCE_STATE_TRANSITION_MODE_NONE,        // The caller knows that no barrier is needed.
  RESOURCE_STATE_TRANSITION_MODE_TRANSITION,  // The context adds the barriers.
};

enum SHADER_TYPE : uint32_t {
  SHADER_TYPE_UNKNOWN = 0,
  SHADER_TYPE_VERTEX = 1 << 0,
  SHADER_TYPE_PIXEL = 1 << 1,
  SHADER_TYPE_COMPUTE = 1 << 2,
};
template <>
inline constexpr bool kIsFlagEnum<SHADER_TYPE> = true;

enum VALUE_TYPE : uint8_t { VT_UNDEFINED, VT_UINT8, VT_UINT16, VT_UINT32, VT_FLOAT32 };

// The values are stored in pipeline files.
enum COMPARISON_FUNCTION : uint8_t {
  COMPARISON_FUNC_UNKNOWN = 0,
  COMPARISON_FUNC_NEVER = 1,
  COMPARISON_FUNC_LESS = 2,
  COMPARISON_FUNC_EQUAL = 3,
  COMPARISON_FUNC_LESS_EQUAL = 4,
  COMPARISON_FUNC_GREATER = 5,
  COMPARISON_FUNC_NOT_EQUAL = 6,
  COMPARISON_FUNC_GREATER_EQUAL = 7,
  COMPARISON_FUNC_ALWAYS = 8,
};

inline constexpr uint32_t MAX_RENDER_TARGETS = 8;

}  // namespace Diligent
