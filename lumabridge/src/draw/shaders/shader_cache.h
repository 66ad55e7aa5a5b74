#pragma once

#include <Diligent/shader.h>
#include <rex/cvar.h>
#include <rex/graphics/shader_translator.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "lumabridge/src/draw/draw_statistics.h"
#include "lumabridge/src/resources/scale.h"

REX_DECLARE_FLAG(bool, lumabridge_specialize);
REX_DECLARE_FLAG(bool, lumabridge_scale_in_constants);

namespace lumabridge {

class PipelineStorage;

// The game's shader programs, analysed, and the host shaders made of them: one for each modification, and its motion
// and specialized variants. Those are built on threads of the cache's own, so no call waits. What has failed is never
// tried again. One thread at a time uses the cache.
class ShaderCache {
 public:
  using Shader = rex::graphics::SpirvShader;
  using ShaderType = rex::graphics::xenos::ShaderType;

  struct Statistics {
    TimedCount analyses;
    TimedCount jobs;
  };

  ShaderCache() = default;
  // Waits for the jobs that are running and drops the rest.
  ~ShaderCache();

  // Starts `threadCount` translation threads, or one or two as suits the machine for 0.
  [[nodiscard]] bool Initialize(Diligent::IRenderDevice* device, Scale scale, bool scaleInConstants,
                                uint32_t threadCount);
  // New programs and translations are recorded there from now on; null for nowhere.
  void SetStorage(PipelineStorage* storage) { storage_ = storage; }

  // Analyses the program (big-endian words) on first use. Null when that failed; `justFailed` tells if in this call.
  Shader* Get(ShaderType type, std::span<const uint32_t> microcode, uint64_t hash, bool* justFailed = nullptr);
  Shader* AddStored(ShaderType type, std::span<const uint32_t> microcode, bool* justFailed = nullptr);
  [[nodiscard]] Shader* Find(ShaderType type, uint64_t hash) const;

  // Each of these queues its work on first use, and gives null with `pending` set until that is done. Null without
  // `pending` is a failure for good, or, for the two variants, a plain translation that is not ready.
  Diligent::IShader* GetTranslation(Shader& shader, uint64_t modification, bool& pending);
  Diligent::IShader* GetMotion(Shader& shader, uint64_t modification, bool& pending);
  // `values` has a value for each entry of the specialization table, and `key` stands for them.
  Diligent::IShader* GetSpecialized(Shader& shader, uint64_t modification, uint64_t key,
                                    std::span<const uint32_t> values, bool& pending);
  // The words of the system constants that a pixel translation can be specialized to; null until it is ready.
  [[nodiscard]] const std::vector<uint32_t>* SpecializationTable(Shader& shader, uint64_t modification);

  [[nodiscard]] const rex::graphics::SpirvShaderTranslator& Translator() const { return *translator_; }
  [[nodiscard]] bool Specializes() const { return specialize_; }

  [[nodiscard]] Statistics TakeStatistics();
  [[nodiscard]] size_t ShaderCount() const { return shaders_.size(); }
  [[nodiscard]] uint64_t SpecializedCount() const { return specializedCount_; }

 private:
  using Translation = Shader::SpirvTranslation;

  struct HostShader {
    enum class State : uint32_t { kPending, kReady, kFailed };

    // Storing it publishes the other fields.
    std::atomic<State> state = State::kPending;
    Diligent::RefCntAutoPtr<Diligent::IShader> shader;
    std::vector<uint32_t> table;

    Diligent::IShader* Poll(bool& pending) const;
  };

  struct Job {
    enum class Kind : uint8_t { kTranslate, kMotion, kSpecialized };

    Kind kind = Kind::kTranslate;
    Translation* translation = nullptr;
    HostShader* target = nullptr;
    // For a specialization: the plain translation, and the values of its table.
    const HostShader* base = nullptr;
    std::vector<uint32_t> values;
    uint64_t key = 0;
  };

  const HostShader* ReadyTranslation(const Translation& translation) const;
  void Enqueue(Job job);

  // On the translation threads.
  void TranslationThread();
  std::optional<Job> NextJob();
  Diligent::RefCntAutoPtr<Diligent::IShader> Translate(const Job& job,
                                                       const rex::graphics::SpirvShaderTranslator& translator) const;
  Diligent::RefCntAutoPtr<Diligent::IShader> MakeMotionShader(const Job& job) const;
  Diligent::RefCntAutoPtr<Diligent::IShader> MakeSpecializedShader(const Job& job) const;
  std::vector<uint32_t> TranslatedSpirv(const Translation& translation) const;
  Diligent::RefCntAutoPtr<Diligent::IShader> CreateHostShader(ShaderType type, std::span<const uint32_t> spirv,
                                                              const std::string& name) const;

  Diligent::IRenderDevice* device_ = nullptr;
  PipelineStorage* storage_ = nullptr;
  std::optional<rex::graphics::SpirvShaderTranslator> translator_;
  bool namesByPlace_ = false;  // For the game pipelines' resource signature.
  bool specialize_ = false;

  // Jobs point into these maps, which never move or drop an element.
  std::map<std::pair<uint64_t, ShaderType>, std::unique_ptr<Shader>> shaders_;  // Null: the analysis failed.
  std::unordered_map<const Translation*, HostShader> translations_;
  std::unordered_map<const Translation*, HostShader> motion_;
  std::unordered_map<const Translation*, std::unordered_map<uint64_t, HostShader>> specialized_;
  uint64_t specializedCount_ = 0;

  std::vector<std::thread> threads_;
  std::mutex queueLock_;
  std::condition_variable queueSignal_;
  std::deque<Job> queue_;
  bool stop_ = false;

  std::mutex statisticsLock_;
  Statistics statistics_;
};

}  // namespace lumabridge
