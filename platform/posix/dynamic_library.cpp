/*
 * Wraps dlopen, with a deleter that closes the handle.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

Result<DynamicLibrary> DynamicLibrary::Open(const std::filesystem::path& path) {
  if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return DynamicLibrary(handle);
  // dlopen gives no errno to rely on, so a path that exists reports a bad library, otherwise a
  // missing one.
  return Status(access(path.c_str(), F_OK) == 0 ? ELIBBAD : ENOENT);
}

void DynamicLibrary::Closer::operator()(void* handle) const { dlclose(handle); }

void* DynamicLibrary::FindAddress(const char* name) const { return dlsym(handle_.get(), name); }

}  // namespace platform
