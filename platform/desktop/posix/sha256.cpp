/*
 * Computes SHA-256 through OpenSSL's EVP interface, folding the success of each step into one
 * flag, so that a failure anywhere leaves `Finish` with no digest.
 */
#include "platform/desktop/sha256.h"

#include <openssl/evp.h>

namespace platform {

struct Sha256Hasher::State {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

Sha256Hasher::Sha256Hasher() : state_(std::make_unique<State>()) {
  ok_ = state_->context && EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr);
}

Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::Add(std::span<const uint8_t> bytes) {
  // The short circuit keeps a missing context from reaching OpenSSL after a failed start.
  ok_ = ok_ && EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size());
}

std::optional<Sha256Digest> Sha256Hasher::Finish() {
  Sha256Digest digest;
  if (!ok_ || !EVP_DigestFinal_ex(state_->context.get(), digest.data(), nullptr)) return std::nullopt;
  return digest;
}

}  // namespace platform
