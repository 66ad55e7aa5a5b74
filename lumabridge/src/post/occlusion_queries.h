#pragma once

#include <Diligent/device_context.h>
#include <Diligent/render_device.h>

#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace lumabridge {

// Measures the game's occlusion queries with the host's, and answers the command processor with the newest counts. A
// query's key is its guest address. For the thread that executes commands, but for Answer.
class OcclusionQueries {
 public:
  static constexpr uint32_t kMostInAFrame = 2048;
  static constexpr size_t kMostPending = 1024;

  struct Statistics {
    uint32_t begun = 0;
    uint32_t mostInAFrame = 0;
    uint32_t overBudget = 0;
    uint32_t ended = 0;
    uint32_t arrived = 0;
    std::map<uint32_t, uint64_t> mostSamples;  // By key.
    uint32_t answered = 0;
    uint32_t answeredWithoutResult = 0;
  };

  [[nodiscard]] bool Initialize(Diligent::IRenderDevice* device);

  // `divisor` is the host's pixels per guest pixel in the draws to be measured.
  void Begin(Diligent::IDeviceContext* context, double divisor);
  void End(Diligent::IDeviceContext* context, uint32_t key);
  [[nodiscard]] bool Open() const { return open_.query != nullptr; }
  // At each frame's end. Takes the results that are there, and never waits for one.
  void Collect();

  // The command processor's callback, on its thread. A key without a result yet counts 0.
  static bool Answer(void* queries, uint32_t key, uint64_t* sampleCount);

  [[nodiscard]] Statistics TakeStatistics();

 private:
  using Query = Diligent::RefCntAutoPtr<Diligent::IQuery>;

  struct Measurement {
    Query query;
    double divisor = 1;
    uint32_t key = 0;
  };

  [[nodiscard]] Query TakeQuery();
  [[nodiscard]] Measurement Close(Diligent::IDeviceContext* context);
  void RecycleOldest();
  void BreakRenderPass(Diligent::IDeviceContext* context);
  void Count(uint32_t Statistics::*counter);

  Diligent::IRenderDevice* device_ = nullptr;
  Diligent::RefCntAutoPtr<Diligent::IBuffer> breaker_;
  Measurement open_;
  std::vector<Query> free_;
  std::deque<Measurement> pending_;
  uint32_t begunThisFrame_ = 0;

  std::mutex mutex_;  // Guards everything below.
  std::unordered_map<uint32_t, uint64_t> results_;
  Statistics statistics_;
};

}  // namespace lumabridge
