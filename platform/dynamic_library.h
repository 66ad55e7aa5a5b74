#pragma once

#include <filesystem>
#include <memory>

#include "platform/status.h"

namespace platform {

class DynamicLibrary {
 public:
  // A bare file name is looked for where the system looks for libraries.
  static Result<DynamicLibrary> Open(const std::filesystem::path& path);

  // Null when the library has no such function.
  template <typename FunctionPointer>
  FunctionPointer Find(const char* name) const {
    return reinterpret_cast<FunctionPointer>(FindAddress(name));
  }

 private:
  struct Closer {
    void operator()(void* handle) const;
  };

  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* FindAddress(const char* name) const;

  std::unique_ptr<void, Closer> handle_;
};

}  // namespace platform
