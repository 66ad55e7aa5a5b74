#pragma once

#include <cerrno>

#include "platform/status.h"

// Shared by the POSIX back end.
namespace platform::posix {

inline Status Check(long result) { return result < 0 ? Status::LastError() : Status(); }

// Repeats a call that a signal interrupted.
template <typename Call>
auto Retry(Call&& call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

}  // namespace platform::posix
