/*
 * Gives a read-only view of an RCDATA resource in the running program's own executable, found by
 * number, or an empty span when it can't be found or loaded.
 */
#include "platform/desktop/resources.h"

#include <windows.h>

namespace platform {

std::span<const std::uint8_t> EmbeddedResource(int id) {
  const HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_RCDATA);
  const HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
  if (!loaded) return {};
  return {static_cast<const std::uint8_t*>(LockResource(loaded)), SizeofResource(nullptr, resource)};
}

}  // namespace platform
