#pragma once

#include <cstdint>

namespace lumabridge {

// Limits how often a line that could repeat in every frame is logged: if (quota.Take()) rex::LogInfo(...).
class LogQuota {
 public:
  explicit constexpr LogQuota(uint32_t lines = 1) : left_(lines) {}

  [[nodiscard]] bool Take() {
    if (left_ == 0) return false;
    --left_;
    return true;
  }
  // Ends the line just taken, to say that it is the last.
  [[nodiscard]] const char* Suffix() const { return left_ == 0 ? " (not logged again)" : ""; }

 private:
  uint32_t left_;
};

}  // namespace lumabridge
