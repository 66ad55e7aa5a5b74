/*
 * Turns shader loads into lasting CapturedProgram objects, shared between loads of the same
 * microcode. Capture first tries a cache by address, and FindOrAdd then tries a cache by hash
 * before the owning map. Both caches hold bare pointers, which stay valid because a replaced
 * program is retired and not freed. Nothing here locks, so calls must not overlap.
 */
#include "lumabridge/src/capture/program_store.h"

#include <xxhash.h>

#include <cstring>
#include <utility>

#include "lumabridge/src/capture/packet_reader.h"

namespace lumabridge {
namespace {

size_t ByteSize(const ShaderLoad& load) { return load.dwords * sizeof(uint32_t); }

bool HasMicrocode(const CapturedProgram& program, const ShaderLoad& load, const void* microcode) {
  return program.microcode.size() == load.dwords &&
         (load.dwords == 0 || std::memcmp(program.microcode.data(), microcode, ByteSize(load)) == 0);
}

// The address is not compared: the same microcode loaded from two places is one program, which
// keeps the first address.
bool Matches(const CapturedProgram* program, const ShaderLoad& load, uint64_t hash) {
  return program && program->hash == hash && program->microcode.size() == load.dwords &&
         program->immediate == load.immediate;
}

}  // namespace

const CapturedProgram* ProgramStore::Capture(const ShaderLoad& load, const void* microcode, D3DCall call) {
  // An immediate program's address is just a place in the command buffer.
  if (load.immediate) return FindOrAdd(load, microcode, call);

  AddressEntry& entry = programByAddress_[((load.address >> 12) ^ (load.address >> 4)) % kCacheSize];
  // The bytes are compared as well as the address, since the game may have put another shader in
  // the same place. A match saves the hashing.
  if (!entry.program || entry.address != load.address || !HasMicrocode(*entry.program, load, microcode)) {
    entry = {load.address, FindOrAdd(load, microcode, call)};
  }
  return entry.program;
}

const CapturedProgram* ProgramStore::FindOrAdd(const ShaderLoad& load, const void* microcode, D3DCall call) {
  const uint64_t hash = XXH3_64bits(microcode, ByteSize(load));
  const CapturedProgram*& cached = programByHash_[hash % kCacheSize];
  if (Matches(cached, load, hash)) return cached;

  std::unique_ptr<const CapturedProgram>& known = programMap_[hash];
  if (!Matches(known.get(), load, hash)) {
    std::vector<uint32_t> words(load.dwords);
    if (!words.empty()) std::memcpy(words.data(), microcode, ByteSize(load));
    // Reached when the hash is known but the size or `immediate` differs. The old program is kept
    // because address entries and callers may still point at it.
    if (known) retiredPrograms_.push_back(std::move(known));
    known = std::make_unique<CapturedProgram>(
        CapturedProgram{load.address, std::move(words), hash, call, load.packetAddress, load.immediate});
  }
  cached = known.get();
  return cached;
}

}  // namespace lumabridge
