/*
 * Loads a DLL and looks up its exports; the handle's deleter frees the library, so an address that
 * was found is good only while the library stays loaded.
 */
#include "platform/dynamic_library.h"

#include "platform/windows/win32.h"

namespace platform {

Result<DynamicLibrary> DynamicLibrary::Open(const std::filesystem::path& path) {
  if (const HMODULE module = LoadLibraryW(path.c_str())) return DynamicLibrary(module);
  return Status::LastError();
}

void DynamicLibrary::Closer::operator()(void* handle) const { FreeLibrary(static_cast<HMODULE>(handle)); }

// Null when the library has no export of that name.
void* DynamicLibrary::FindAddress(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_.get()), name));
}

}  // namespace platform
