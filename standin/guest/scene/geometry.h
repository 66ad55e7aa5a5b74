// The scene's arithmetic. Lengths are inches; x is to the right, y up and z away from the audience.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace guest::scene {

inline constexpr float kPi = std::numbers::pi_v<float>;

struct Vec {
  float x = 0, y = 0, z = 0;
};

constexpr Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec operator*(Vec a, float factor) { return {a.x * factor, a.y * factor, a.z * factor}; }
constexpr float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Length(Vec a) { return std::sqrt(Dot(a, a)); }
inline Vec Normalized(Vec a) { return a * (1 / Length(a)); }

constexpr float Saturate(float value) { return std::clamp(value, 0.0f, 1.0f); }
inline float Fraction(float value) { return value - std::floor(value); }

// From 0 to 1, and always the same for a seed.
constexpr float Noise(uint32_t seed) {
  seed = (seed + 1) * 0x9E3779B1;
  seed = (seed ^ seed >> 15) * 0x85EBCA6B;
  return static_cast<float>((seed ^ seed >> 13) & UINT16_MAX) / UINT16_MAX;
}

// Premultiplied: with no alpha it adds its light to what lies behind.
struct Color {
  [[nodiscard]] constexpr Color Shaded(float factor) const { return {r * factor, g * factor, b * factor, a}; }
  [[nodiscard]] constexpr Color Light(float strength) const { return {r * strength, g * strength, b * strength, 0}; }
  // Red in the lowest byte.
  [[nodiscard]] constexpr uint32_t Packed() const {
    const auto byte = [](float channel) { return static_cast<uint32_t>(Saturate(channel) * UINT8_MAX + 0.5f); };
    return byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
  }

  float r = 0, g = 0, b = 0, a = 0;
};

constexpr Color operator+(Color p, Color q) { return {p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a}; }
constexpr Color operator*(Color p, float factor) { return {p.r * factor, p.g * factor, p.b * factor, p.a * factor}; }
constexpr Color Mix(Color from, Color to, float share) { return from * (1 - share) + to * share; }
constexpr Color Rgb(uint32_t hex) {
  const auto channel = [hex](int shift) { return static_cast<float>(hex >> shift & UINT8_MAX) / UINT8_MAX; };
  return {channel(16), channel(8), channel(0), 1};
}

inline constexpr Color kWhite = Rgb(0xFFFFFF), kBlack = Rgb(0x000000);
inline constexpr Color kMagenta = Rgb(0xFF2E9A), kCyan = Rgb(0x28C8FF), kAmber = Rgb(0xFFB23C), kViolet = Rgb(0x7A48FF);

// Rows, as the vertex shaders take them.
struct Matrix {
  std::array<std::array<float, 4>, 4> rows{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

constexpr Matrix operator*(const Matrix& a, const Matrix& b) {
  Matrix product{.rows = {}};
  for (size_t row = 0; row < 4; ++row) {
    for (size_t column = 0; column < 4; ++column) {
      for (size_t i = 0; i < 4; ++i) product.rows[row][column] += a.rows[row][i] * b.rows[i][column];
    }
  }
  return product;
}

constexpr Matrix Move(Vec by) { return {{{{1, 0, 0, by.x}, {0, 1, 0, by.y}, {0, 0, 1, by.z}, {0, 0, 0, 1}}}}; }

// Each axis is named by the plane that turns about it.
enum class Axis { X = 1, Y = 2, Z = 0 };

inline Matrix Turn(Axis axis, float angle, Vec pivot = {}) {
  const size_t first = static_cast<size_t>(axis), second = (first + 1) % 3;
  Matrix turn;
  turn.rows[first][first] = turn.rows[second][second] = std::cos(angle);
  turn.rows[second][first] = std::sin(angle);
  turn.rows[first][second] = -std::sin(angle);
  return Move(pivot) * turn * Move(pivot * -1);
}

struct Camera {
  // The scales are the reciprocals of the tangents of half the fields of view.
  static Camera Perspective(Vec eye, Vec direction, float scaleX, float scaleY) {
    constexpr float kNear = 10, kFar = 4000, kDepthScale = kFar / (kFar - kNear);
    const Vec forward = Normalized(direction), right = Normalized(Cross({0, 1, 0}, forward));
    const Vec up = Cross(forward, right);
    const auto row = [](Vec axis, float offset = 0) { return std::array{axis.x, axis.y, axis.z, offset}; };
    const Matrix lens{
        {row(right * scaleX), row(up * scaleY), row(forward * kDepthScale, -kNear * kDepthScale), row(forward)}};
    return {lens * Move(eye * -1), right, up};
  }

  // With the origin in the middle of the screen.
  static Camera Flat(float width, float height) {
    return {{{{{2 / width, 0, 0, 0}, {0, 2 / height, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}}}};
  }

  Matrix toClip;
  Vec right{1, 0, 0};
  Vec up{0, 1, 0};
};

}  // namespace guest::scene
