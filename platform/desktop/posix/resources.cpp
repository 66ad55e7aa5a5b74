#include "platform/desktop/resources.h"

struct ResourceEntry {
  std::int64_t id;
  const std::uint8_t* begin;
  const std::uint8_t* end;
};

// Assembled by sl2_resources, and ended by an entry with the number 0. Null in a program without resources.
extern "C" [[gnu::weak]] const ResourceEntry sl2_resource_table[];

namespace platform {

std::span<const std::uint8_t> EmbeddedResource(int id) {
  for (const ResourceEntry* entry = sl2_resource_table; entry && entry->id != 0; ++entry) {
    if (entry->id == id) return {entry->begin, entry->end};
  }
  return {};
}

}  // namespace platform
