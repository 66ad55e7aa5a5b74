/*
 * Computes a SHA-256 digest with the Windows CNG functions from bytes handed over in pieces. The
 * first call that fails clears `ok_`; from then on Add does nothing and Finish gives no digest, so
 * a caller need only look at the result of Finish.
 */
#include "platform/desktop/sha256.h"

#include <algorithm>

#include "platform/windows/win32.h"

#include <bcrypt.h>

namespace platform {

struct Sha256Hasher::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;

  ~State() {
    // The hash object goes before the provider that it was created from.
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256Hasher::Sha256Hasher() : state_(std::make_unique<State>()) {
  ok_ = BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
        BCRYPT_SUCCESS(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::Add(std::span<const uint8_t> bytes) {
  while (ok_ && !bytes.empty()) {
    // BCryptHashData takes a 32-bit count, so a longer span goes in as several pieces.
    const ULONG count = std::min<size_t>(bytes.size(), MAXLONG);
    ok_ = BCRYPT_SUCCESS(BCryptHashData(state_->hash, const_cast<uint8_t*>(bytes.data()), count, 0));
    bytes = bytes.subspan(count);
  }
}

std::optional<Sha256Digest> Sha256Hasher::Finish() {
  Sha256Digest digest;
  if (!ok_ || !BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(), digest.size(), 0))) return std::nullopt;
  return digest;
}

}  // namespace platform
