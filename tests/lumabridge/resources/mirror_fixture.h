/*
 * Gives a test guest memory together with a GuestMemory mirror on the test's device. SetUp opens
 * the mirror, tests write with GuestStore and read GPU buffers back with ReadBuffer.
 */
#pragma once

#include <cstring>
#include <memory>

#include "base/bytes.h"
#include "lumabridge/src/resources/guest_memory.h"
#include "tests/support/gpu/gpu_test.h"
#include "tests/support/scoped_flag.h"

namespace test {

// Guest memory with its mirror on the GPU.
class MirrorTest : public GpuTest {
 protected:
  static constexpr uint32_t kPage = lumabridge::GuestMemory::kPageSize;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GpuTest::SetUp());
    OpenMirror();
  }

  // Queued work may still use the mirror, which is destroyed after this, so the queue is drained
  // first.
  void TearDown() override { device().recordQueue->Sync(); }

  void OpenMirror() {
    mirror = std::make_unique<lumabridge::GuestMemory>(*memory, renderDevice(), *device().recordQueue);
    ASSERT_TRUE(mirror->Initialize());
  }

  // As the game writes: through a view that the watch protects.
  void GuestStore(uint32_t address, base::ByteSpan bytes) {
    std::memcpy(memory->TranslateVirtual(rex::memory::kPhysicalViewA0 + address), bytes.data(), bytes.size());
    // The store may fault and run the watch's handler on this very thread. The fence keeps the
    // compiler from moving memory accesses across that point.
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }

  base::Bytes ReadBuffer(Diligent::IBuffer* buffer, uint64_t offset, uint64_t length) {
    const std::vector<std::byte> bytes = ReadBufferBytes(device(), buffer, offset, length);
    const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
    return {first, first + bytes.size()};
  }

  // Declared first so that the flag is set before the memory is created. The mirror comes last and
  // is destroyed before the memory it refers to.
  ScopedFlag noMapping{"lumabridge_map_guest_memory", "false"};
  std::unique_ptr<rex::memory::Memory> memory = rex::memory::Memory::Create();
  std::unique_ptr<lumabridge::GuestMemory> mirror;
};

}  // namespace test
