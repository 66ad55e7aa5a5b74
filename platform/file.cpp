#include "platform/file.h"

namespace platform {

File& File::operator=(File&& other) noexcept {
  File previous(std::exchange(handle_, std::exchange(other.handle_, kClosed)));
  return *this;
}

}  // namespace platform
