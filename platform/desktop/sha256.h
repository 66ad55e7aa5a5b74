#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace platform {

using Sha256Digest = std::array<uint8_t, 32>;

// The system's SHA-256: CNG on Windows, OpenSSL elsewhere.
class Sha256Hasher {
 public:
  Sha256Hasher();
  ~Sha256Hasher();

  void Add(std::span<const uint8_t> bytes);
  // Nothing when any step has failed. Ends the hasher's use.
  [[nodiscard]] std::optional<Sha256Digest> Finish();

 private:
  struct State;

  std::unique_ptr<State> state_;
  bool ok_ = false;
};

}  // namespace platform
