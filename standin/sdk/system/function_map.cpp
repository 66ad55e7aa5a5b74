/*
 * Keeps one table from guest code addresses to host functions, in which a Replacement can stand in
 * for generated code. Replacements enter themselves when constructed, but take effect only when
 * InstallFunctionMap next builds the slots. Indirect calls then go through the current function,
 * while the generated one stays available beside it. The table has no lock of its own.
 */
#include <rex/logging.h>
#include <rex/ppc/function_map.h>

#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rex::runtime {
namespace {

struct Slot {
  GuestFunction* generated;
  GuestFunction* current;
};

struct FunctionTable {
  std::vector<Replacement*> replacements;
  std::unordered_map<uint32_t, Slot> slots;
};

// Made by the first replacement, so it outlives them all.
FunctionTable& Table() {
  static FunctionTable table;
  return table;
}

Slot* FindSlot(uint32_t address) {
  const auto found = Table().slots.find(address);
  return found == Table().slots.end() ? nullptr : &found->second;
}

}  // namespace

Replacement::Replacement(uint32_t address, GuestFunction* function) : address_(address), function_(function) {
  Table().replacements.push_back(this);
}

// The slot is put back only if it still holds this function, so a replacement installed over this
// one stays in force.
Replacement::~Replacement() {
  std::erase(Table().replacements, this);
  if (Slot* slot = FindSlot(address_); slot && slot->current == function_) slot->current = original_;
}

// The map ends at the entry without a function. For two replacements of one address the
// later-registered wins, and its original_ is the earlier one's function.
void InstallFunctionMap(const GuestFunctionEntry* map, Replacements replacements) {
  Table().slots.clear();
  for (; map->function; ++map) Table().slots[static_cast<uint32_t>(map->address)] = {map->function, map->function};
  if (replacements == Replacements::LeaveOut) return;
  for (Replacement* replacement : Table().replacements) {
    if (Slot* slot = FindSlot(replacement->address_)) {
      replacement->original_ = std::exchange(slot->current, replacement->function_);
    }
  }
}

GuestFunction* ResolveIndirectFunction(uint32_t address) {
  const Slot* slot = FindSlot(address);
  return slot ? slot->current : nullptr;
}

GuestFunction* ResolveGeneratedFunction(uint32_t address) {
  const Slot* slot = FindSlot(address);
  return slot ? slot->generated : nullptr;
}

void CallGuest(uint32_t address, PPCContext& ctx, uint8_t* base) {
  if (GuestFunction* function = ResolveIndirectFunction(address)) return function(ctx, base);

  ctx.lastIndirectTarget = address;
  VLog(*GetLoggerRaw(RegisterLogCategory("cpu")), LogLevel::Error,
       "[cpu] Call of {:#010x}, where there is no function (return address {:#010x})",
       fmt::make_format_args(address, ctx.lr));
  // std::abort need not flush buffered output, so the message is written out first.
  FlushLog();
  std::abort();
}

}  // namespace rex::runtime
