/*
 * Turns guest shader programs into host shaders, with analysis on the calling thread and
 * translation on worker threads. A request finds or creates a map entry, queues a job the first
 * time and polls the entry's atomic state; a worker fills the entry and then publishes it through
 * that state. Motion and specialized variants are built from a finished plain translation, so they
 * are not queued until it is ready. Initialize has to run before any request, as it makes the
 * translator and settings that the workers use.
 */
#include "lumabridge/src/draw/shaders/shader_cache.h"

#include <Diligent/render_device.h>
#include <rex/logging.h>

#include "lumabridge/src/draw/device.h"
#include "lumabridge/src/draw/gpu_objects.h"
#include "lumabridge/src/draw/pipelines/resource_signature.h"
#include "lumabridge/src/draw/pipelines/storage.h"
#include "lumabridge/src/draw/spirv/motion.h"
#include "lumabridge/src/draw/spirv/naming.h"
#include "lumabridge/src/draw/spirv/specialization.h"
#include "lumabridge/src/draw/stopwatch.h"
#include "lumabridge/src/flags.h"
#include "platform/thread.h"

REX_DEFINE_FLAG(bool, lumabridge_specialize, true, lumabridge::kFlagCategory,
                "Pixel shaders specialized to what each draw sets per texture and per state (the textures' signs and "
                "swizzles, the textures at the render scale, the flags), compiled behind the generic ones and drawn "
                "with once ready (read at startup, D146). False: the generic shaders only, as before");
REX_DEFINE_FLAG(bool, lumabridge_scale_in_constants, true, lumabridge::kFlagCategory,
                "The translated shaders read the render scale they revert from each draw's constants (read at startup, "
                "D128): one translation, and so one driver pipeline cache, for every window size and internal "
                "resolution. False: the scale is written into each translation");

namespace lumabridge {
namespace {

using Diligent::IShader;
using Diligent::RefCntAutoPtr;
using rex::graphics::SpirvShaderTranslator;

constexpr unsigned kHardwareThreadsForTwoTranslators = 4;

// Maps the device's Vulkan version to a SPIR-V version: 1.2 and above give 1.5, 1.1 gives 1.3 and
// 1.0 gives 1.0. The major number is tested first, so that a 2.0 would not be taken for a 1.0.
uint32_t SpirvVersionFor(Diligent::Version vulkan) {
  if (vulkan.Major > 1 || vulkan.Minor >= 2) return SpirvShaderTranslator::kSpirv15;
  return vulkan.Minor == 1 ? SpirvShaderTranslator::kSpirv13 : SpirvShaderTranslator::kSpirv10;
}

SpirvShaderTranslator::Features FeaturesOf(Diligent::IRenderDevice* device) {
  return {.spirvVersion = SpirvVersionFor(device->GetDeviceInfo().APIVersion),
          .maxStorageBufferRange = UINT32_MAX,
          .fullDrawIndexUint32 = true,
          .imageViewFormatSwizzle = false,
          .sampleRateShading = HasSampleRateShading(device)};
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

std::string NameOf(std::string_view prefix, const ShaderCache::Shader::SpirvTranslation& translation) {
  return fmt::format("{} {} mod {}", prefix, translation.Shader().Hash(), translation.Modification());
}

// Turns an exception into a plain failure. One that left the thread function would end the whole
// process through std::terminate.
bool TryTranslate(const SpirvShaderTranslator& translator, ShaderCache::Shader::SpirvTranslation& translation) {
  try {
    return translator.TranslateAnalyzedShader(translation);
  } catch (const std::exception& error) {
    rex::LogError("[lumabridge] translation threw: {}", error.what());
    return false;
  }
}

}  // namespace

// The acquire load pairs with the release store in TranslationThread, so `shader` and `table` may
// be read once kReady is seen. A failed entry gives null with `pending` false, which tells the
// caller to stop asking. The pointer is borrowed from the entry.
IShader* ShaderCache::HostShader::Poll(bool& pending) const {
  const State now = state.load(std::memory_order_acquire);
  pending = now == State::kPending;
  return now == State::kReady ? shader.RawPtr() : nullptr;
}

ShaderCache::~ShaderCache() {
  {
    // Set under the lock, or a worker that has just tested the wait condition but does not sleep
    // yet could miss the signal and never wake, and the join would hang.
    const std::scoped_lock lock(queueLock_);
    stop_ = true;
  }
  queueSignal_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

// The workers start last: they read the translator and both settings without a lock, so these must
// not change once a thread runs.
bool ShaderCache::Initialize(Diligent::IRenderDevice* device, Scale scale, bool scaleInConstants,
                             uint32_t threadCount) {
  device_ = device;
  const auto features = FeaturesOf(device);
  rex::LogInfo("[lumabridge] sample rate shading {}: alpha to coverage on 1x targets {}",
               OnOff(features.sampleRateShading),
               features.sampleRateShading ? "dithers in 2x2 as on the console (D138)" : "is off");
  translator_.emplace(features);
  if (scaleInConstants) {
    translator_->ReadScaleFromConstants();
  } else {
    // Never scales below 1 on either axis: 0.5 by 2 becomes 1 by 2. With the scale in constants,
    // `scale` is not used here at all.
    translator_->SetResolutionScale(std::max(scale.x, 1.0f), std::max(scale.y, 1.0f));
  }

  namesByPlace_ = REX_FLAG(lumabridge_resource_signature);
  // Specialization stays off without the resource signature, whatever its own flag says.
  specialize_ = REX_FLAG(lumabridge_specialize) && namesByPlace_;
  rex::LogInfo("[lumabridge] pixel shaders specialized to each draw's texture signs, swizzles and flags (D146): {}",
               OnOff(specialize_));

  // hardware_concurrency may return 0 when the count is unknown, which gives one thread here, as 2
  // does; 4 or more give two.
  if (threadCount == 0) threadCount = std::thread::hardware_concurrency() < kHardwareThreadsForTwoTranslators ? 1 : 2;
  while (threads_.size() < threadCount) threads_.emplace_back(&ShaderCache::TranslationThread, this);
  return true;
}

// The hash and type alone identify a program: on a hit the microcode is not looked at, so the
// caller must pass the hash that belongs to it.
ShaderCache::Shader* ShaderCache::Get(ShaderType type, std::span<const uint32_t> microcode, uint64_t hash,
                                      bool* justFailed) {
  if (justFailed) *justFailed = false;
  // The entry is made with a null pointer before the analysis. If that fails, the null stays, and
  // later calls return it at once with `justFailed` false.
  const auto [entry, isNew] = shaders_.try_emplace({hash, type});
  std::unique_ptr<Shader>& shader = entry->second;
  if (!isNew) return shader.get();

  const Stopwatch stopwatch;
  try {
    shader = std::make_unique<Shader>(type, hash, microcode);
    shader->AnalyzeUcode();
  } catch (const std::exception& error) {
    rex::LogError("[lumabridge] {} shader {:016X} ({} dwords): analysis failed: {}", ShaderTypeName(type), hash,
                  microcode.size(), error.what());
    // The object may exist already when AnalyzeUcode throws, and a half-analysed shader must not
    // stay in the map.
    shader.reset();
    if (justFailed) *justFailed = true;
  }
  {
    const std::scoped_lock lock(statisticsLock_);
    statistics_.analyses.Add(stopwatch.Milliseconds());
  }
  // Only programs that passed analysis are recorded. AddStored comes through here too, so a
  // storage that is already set is also handed the programs added that way.
  if (shader && storage_) storage_->AddShader(type, hash, microcode);
  return shader.get();
}

// Works the hash out from the words, so the key does not depend on a hash that a file claims.
ShaderCache::Shader* ShaderCache::AddStored(ShaderType type, std::span<const uint32_t> microcode, bool* justFailed) {
  return Get(type, microcode, ProgramHash(microcode), justFailed);
}

// Null means either a program not seen yet or one whose analysis failed.
ShaderCache::Shader* ShaderCache::Find(ShaderType type, uint64_t hash) const {
  const auto entry = shaders_.find({hash, type});
  return entry == shaders_.end() ? nullptr : entry->second.get();
}

IShader* ShaderCache::GetTranslation(Shader& shader, uint64_t modification, bool& pending) {
  Translation& translation = shader.GetOrCreateTranslation(modification);
  // The job keeps a pointer to this entry while later calls insert others. That works because
  // unordered_map leaves its elements in place when it rehashes.
  const auto [entry, isNew] = translations_.try_emplace(&translation);
  if (isNew) {
    // Recorded before the outcome is known, so a translation that later fails is recorded as well.
    if (storage_) storage_->AddTranslation({shader.Type(), shader.Hash(), modification});
    Enqueue({.kind = Job::Kind::kTranslate, .translation = &translation, .target = &entry->second});
  }
  return entry->second.Poll(pending);
}

// Does not queue the plain translation itself: the caller must ask for that with GetTranslation,
// or this gives null for ever.
IShader* ShaderCache::GetMotion(Shader& shader, uint64_t modification, bool& pending) {
  pending = false;
  Translation& translation = shader.GetOrCreateTranslation(modification);
  // The worker will read the SPIR-V of this translation, which another worker may still be writing
  // until the entry is ready.
  if (!ReadyTranslation(translation)) return nullptr;
  const auto [entry, isNew] = motion_.try_emplace(&translation);
  if (isNew) Enqueue({.kind = Job::Kind::kMotion, .translation = &translation, .target = &entry->second});
  return entry->second.Poll(pending);
}

IShader* ShaderCache::GetSpecialized(Shader& shader, uint64_t modification, uint64_t key,
                                     std::span<const uint32_t> values, bool& pending) {
  pending = false;
  Translation& translation = shader.GetOrCreateTranslation(modification);
  const HostShader* base = ReadyTranslation(translation);
  // The table is empty when specialization is off, for a vertex shader, or when no specializable
  // load was found. There is nothing to build then.
  if (!base || base->table.empty()) return nullptr;
  // Only `key` tells variants apart: other values under a key already used get the shader built
  // for the first ones.
  const auto [entry, isNew] = specialized_[&translation].try_emplace(key);
  if (isNew) {
    // The values are copied, since the caller's span need not outlive this call. `base` can be a
    // pointer, as a ready entry is no longer written to.
    Enqueue({.kind = Job::Kind::kSpecialized,
             .translation = &translation,
             .target = &entry->second,
             .base = base,
             .values = {values.begin(), values.end()},
             .key = key});
    // Counts the variants asked for, including those that fail later.
    ++specializedCount_;
  }
  return entry->second.Poll(pending);
}

// An empty table differs from null: the translation is ready but has nothing to specialize.
const std::vector<uint32_t>* ShaderCache::SpecializationTable(Shader& shader, uint64_t modification) {
  const HostShader* base = ReadyTranslation(shader.GetOrCreateTranslation(modification));
  return base ? &base->table : nullptr;
}

// Reading also resets, so each call covers the time since the one before.
ShaderCache::Statistics ShaderCache::TakeStatistics() {
  const std::scoped_lock lock(statisticsLock_);
  return std::exchange(statistics_, {});
}

// Drops the pending flag: a translation that was never asked for, is still queued or has failed
// gives null alike.
const ShaderCache::HostShader* ShaderCache::ReadyTranslation(const Translation& translation) const {
  const auto entry = translations_.find(&translation);
  bool pending = false;
  return entry != translations_.end() && entry->second.Poll(pending) ? &entry->second : nullptr;
}

void ShaderCache::Enqueue(Job job) {
  {
    const std::scoped_lock lock(queueLock_);
    queue_.push_back(std::move(job));
  }
  // Signalled after the lock is released, so the woken worker does not run straight into a held
  // mutex.
  queueSignal_.notify_one();
}

std::optional<ShaderCache::Job> ShaderCache::NextJob() {
  std::unique_lock lock(queueLock_);
  queueSignal_.wait(lock, [this] { return stop_ || !queue_.empty(); });
  // Stopping goes before waiting jobs, which are dropped with their entries still pending.
  if (stop_) return std::nullopt;
  Job job = std::move(queue_.front());
  queue_.pop_front();
  return job;
}

void ShaderCache::TranslationThread() {
  platform::SetThreadName("Lumabridge shaders");
  // Each worker translates with a copy of its own, so no translator object is shared between
  // threads.
  const SpirvShaderTranslator translator = *translator_;
  while (const std::optional<Job> job = NextJob()) {
    const Stopwatch stopwatch;
    HostShader& target = *job->target;
    switch (job->kind) {
      case Job::Kind::kTranslate: target.shader = Translate(*job, translator); break;
      case Job::Kind::kMotion: target.shader = MakeMotionShader(*job); break;
      case Job::Kind::kSpecialized: target.shader = MakeSpecializedShader(*job); break;
    }
    {
      const std::scoped_lock lock(statisticsLock_);
      statistics_.jobs.Add(stopwatch.Milliseconds());
    }
    // Must come last: the release store makes the shader and table written above visible to Poll.
    // A null shader becomes kFailed, and since only a new entry is queued, it stays so.
    target.state.store(target.shader ? HostShader::State::kReady : HostShader::State::kFailed,
                       std::memory_order_release);
  }
}

// Besides returning the shader, fills the table of the job's entry, which no other thread reads
// before the state is stored.
RefCntAutoPtr<IShader> ShaderCache::Translate(const Job& job, const SpirvShaderTranslator& translator) const {
  Translation& translation = *job.translation;
  const ShaderType type = translation.Shader().Type();
  if (!TryTranslate(translator, translation)) {
    rex::LogError("[lumabridge] {} shader {:016X} (modification {:016X}): translation failed", ShaderTypeName(type),
                  translation.Shader().Hash(), translation.Modification());
    if (!translation.Error().empty()) rex::LogDebug("[lumabridge] the translator says: {}", translation.Error());
    return nullptr;
  }
  if (!translation.IsValid()) return nullptr;

  const std::vector<uint32_t> spirv = TranslatedSpirv(translation);
  if (type != ShaderType::Vertex && specialize_) {
    // Searched in the output of TranslatedSpirv, which MakeSpecializedShader calls again for the
    // same translation, so that the table matches the module it is applied to.
    job.target->table = FindSpecializableLoads(spirv, kSystemConstantsVariable, SpecializedConstantRanges());
  }
  return CreateHostShader(type, spirv, NameOf(type == ShaderType::Vertex ? "VS" : "PS", translation));
}

// Starts from the translator's own SPIR-V and patches the result afterwards, so unlike the other
// two kinds it does not go through the renaming in TranslatedSpirv.
RefCntAutoPtr<IShader> ShaderCache::MakeMotionShader(const Job& job) const {
  const Translation& translation = *job.translation;
  const auto spirv = MakeMotionSpirv(translation.Spirv(), kPreviousPositionLocation, kCurrentPositionLocation);
  if (spirv.empty()) {
    rex::LogDebug("[lumabridge] VS {:016X} (modification {:016X}): no motion vertex shader",
                  translation.Shader().Hash(), translation.Modification());
    return nullptr;
  }
  return CreateHostShader(ShaderType::Vertex, PatchSpirv(spirv), NameOf("Motion VS", translation));
}

RefCntAutoPtr<IShader> ShaderCache::MakeSpecializedShader(const Job& job) const {
  const auto spirv = SpecializeSpirv(TranslatedSpirv(*job.translation), kSystemConstantsVariable,
                                     SpecializedConstantRanges(), job.base->table, job.values);
  const std::string name = fmt::format("{} specialized {}", NameOf("PS", *job.translation), job.key);
  if (spirv.empty()) {
    rex::LogWarning("[lumabridge] {}: could not be specialized (D146)", name);
    return nullptr;
  }
  return CreateHostShader(ShaderType::Pixel, spirv, name);
}

// Works on a new vector and leaves the translation's SPIR-V as it was, since motion and
// specialized jobs read it again later.
std::vector<uint32_t> ShaderCache::TranslatedSpirv(const Translation& translation) const {
  std::vector<uint32_t> spirv = PatchSpirv(translation.Spirv());
  if (namesByPlace_) {
    // A shader that does not fit keeps the translator's names, and its pipelines get layouts of their own.
    const SignatureStage& stage = SignatureStageOf(translation.Shader().Type());
    NameSpirvResources(spirv, stage.translatorSet, stage.prefix, stage.textureCount, stage.samplerCount);
  }
  return spirv;
}

RefCntAutoPtr<IShader> ShaderCache::CreateHostShader(ShaderType type, std::span<const uint32_t> spirv,
                                                     const std::string& name) const {
  const GlslStage stage = type == ShaderType::Vertex ? GlslStage::kVertex : GlslStage::kFragment;
  RefCntAutoPtr<IShader> shader = MakeShader(device_, stage, spirv, name.c_str(), Samplers::kSeparate);
  if (!shader)
    rex::LogError("[lumabridge] {}: DiligentCore did not accept the SPIR-V ({} bytes)", name, spirv.size_bytes());
  return shader;
}

}  // namespace lumabridge
