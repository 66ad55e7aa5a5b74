/*
 * Fills the pipeline storage from the list beside the executable, then compiles everything in the
 * storage into a new driver cache while the game is not running. Prepare rebuilds the list's
 * shaders, adds the records to the storage, and reads the whole storage back, so that what was
 * stored earlier is compiled along with what the list brought. Compilation has to be given its
 * device, then its caches, then its run, since each step uses what the one before made. The
 * progress file goes from starting through compiling and saving to done, or ends at failed with a
 * reason.
 */
#include "lumabridge/src/tools/prepare.h"

#include <rex/filesystem.h>
#include <rex/logging.h>

#include <thread>

#include "lumabridge/src/draw/device.h"
#include "lumabridge/src/draw/pipelines/driver_cache.h"
#include "lumabridge/src/draw/pipelines/restored_work.h"
#include "lumabridge/src/draw/pipelines/storage.h"
#include "lumabridge/src/draw/stopwatch.h"
#include "lumabridge/src/flags.h"
#include "lumabridge/src/tools/pipeline_list/pipeline_list.h"
#include "lumabridge/src/tools/prepare_reports.h"
#include "platform/file_system.h"

namespace lumabridge {
namespace {

using std::filesystem::path;

constexpr double kProgressIntervalMs = 100;
constexpr std::chrono::milliseconds kPollInterval{2};

// Null when nothing speaks against preparing.
const char* Refusal(const Profile& profile, const path& cacheRoot) {
  // The title's number is part of the names of the storage, the driver cache and the list, and
  // zero would name none of them.
  if (profile.title_id == 0) return "the profile names no title";
  if (!REX_FLAG(lumabridge)) return "Lumabridge is off: the Xenos path draws";
  // The storage is both where the list goes and what is compiled, so without it there is no work.
  if (cacheRoot.empty() || !REX_FLAG(lumabridge_pipeline_storage)) return "no pipeline storage";
  if (!REX_FLAG(lumabridge_scale_in_constants)) return "lumabridge_scale_in_constants is off";
  return nullptr;
}

// Nothing, with the reason logged, when the list is of no use.
StoredRecords RebuildFromList(const path& listPath, const Profile& profile, const path& gameDataRoot) {
  const std::string name = rex::path_to_utf8(listPath);
  PipelineList list;
  // A list that cannot be read is no failure: empty records add nothing, and Prepare goes on with
  // what the storage already holds.
  if (std::string reason; !ReadPipelineList(list, listPath, reason)) {
    rex::LogInfo("[lumabridge] prepare_pipelines: no pipeline list ({}: {}); the stored pipelines only", name, reason);
    return {};
  }
  if (list.id != profile.title_id) {
    rex::LogWarning("[lumabridge] prepare_pipelines: {} is another title's ({:08X}); not used", name, list.id);
    return {};
  }
  GameShaders index;
  if (!index.Load(gameDataRoot, profile)) {
    rex::LogWarning("[lumabridge] prepare_pipelines: no shader found in the game's files");
    return {};
  }

  StoredRecords records;
  ApplyListCounts counts;
  ApplyPipelineList(list, index, records, counts);
  rex::LogInfo(
      "[lumabridge] prepare_pipelines: list {}: {} of {} shaders rebuilt from the game's files ({} not found, {} with "
      "another hash), {} translations, {} pipelines",
      name, counts.rebuilt, list.shaders.size(), counts.notFound, counts.withAnotherHash, counts.translations,
      counts.pipelines);
  return records;
}

// Open also hands back the records it found, but Prepare reads those from the file after the
// flush, together with the new ones. The storage object lives only within this call, so it is gone
// before that reading starts.
bool AddToStorage(const path& storagePath, const StoredRecords& records) {
  PipelineStorage storage;
  if (StoredRecords earlier; !storage.Open(storagePath, earlier)) return false;
  for (const StoredShader& shader : records.shaders) storage.AddShader(shader.type, shader.hash, shader.microcode);
  for (const StoredTranslation& translation : records.translations) storage.AddTranslation(translation);
  for (const StoredPipeline& pipeline : records.pipelines) storage.AddPipeline(pipeline);
  return storage.Flush();
}

// Every stored translation and pipeline as a job, done by the caches' threads and polled here.
class Compilation {
 public:
  // The device gets the threads that translation leaves over: of 12 in total, 2 translate and 10
  // are passed on here.
  [[nodiscard]] bool CreateDevice() {
    return device_.Create({}, REX_FLAG(lumabridge_antialiasing).starts_with("fsr"),
                          threads_.total - threads_.translating);
  }

  [[nodiscard]] bool CreateCaches() {
    if (!shaders_.Initialize(device_.renderDevice, Scale{}, true, threads_.translating)) return false;
    pipelines_.Initialize(device_.renderDevice, {}, device_.pipelineLibraries);
    // Started empty, so that it ends with just the pipelines that are stored.
    driverCache_ = CreateDriverCache(device_.renderDevice, {});
    // SaveDriverCache writes out this cache, so it is handed over before Run asks for the first
    // pipeline.
    pipelines_.SetDriverCache(driverCache_);
    return true;
  }

  // The job counts are taken before the first poll, because PollJobs removes finished jobs and the
  // lists then tell only what remains. Without jobs, 0 < 0 ends the loop at its first check.
  void Run(const StoredRecords& records, const ProgressFile& progress, const Stopwatch& sinceStart) {
    unfinished_ = RestoreWork(records, shaders_, device_.renderDevice);
    translationJobs_ = unfinished_.translations.size();
    pipelineJobs_ = unfinished_.pipelines.size();
    progress.Write("compiling", 0, JobCount());
    // The sleep is the loop's last expression, so a turn that leaves by `continue` still waits.
    // Polls come about 2 ms apart, while the file is rewritten only once more than 100 ms have
    // passed.
    for (Stopwatch sinceWrite; PollJobs() < JobCount(); std::this_thread::sleep_for(kPollInterval)) {
      if (sinceWrite.Milliseconds() <= kProgressIntervalMs) continue;
      progress.Write("compiling", FinishedCount(), JobCount());
      sinceWrite = {};
    }
    // The first time is when the last job was finished, the second when no pipeline was compiling
    // in the background any more. SaveDriverCache runs after both.
    usableAfterMs_ = sinceStart.Milliseconds();
    AwaitWholePipelines();
    wholeAfterMs_ = sinceStart.Milliseconds();
  }

  void SaveDriverCache(const path& file) {
    // Without a driver cache nothing is written. A failed write counts as 0 bytes in the summary
    // and does not fail the preparation.
    if (driverCache_) savedBytes_ = WriteDriverCache(*driverCache_, file).value_or(0);
  }

  void LogSummary() const {
    rex::LogInfo(
        "[lumabridge] prepare_pipelines: {} translations and {} pipelines made in {:.0f} ms ({} failed) with {} "
        "threads; pipeline cache {} KB; {} pipelines with the resource signature, {} with their own layout (D131)",
        translationJobs_, pipelineJobs_, usableAfterMs_, failedPipelines_, threads_.total, savedBytes_ >> 10,
        pipelines_.OnSignatureCount(), pipelines_.OwnLayoutCount());
    if (!device_.pipelineLibraries) return;
    const PipelineLibraryCounters parts = device_.PipelineLibraryStatistics();
    rex::LogInfo(
        "[lumabridge] prepare_pipelines: linked from parts (D132): {} parts made, {} reused, {} pipelines linked, {} "
        "made whole for want of parts; every whole pipeline compiled after {:.0f} ms",
        parts.partsMade, parts.partsReused, parts.linked, parts.madeWhole, wholeAfterMs_);
  }

  // Fixed once Run has counted the jobs, so it still gives the total after all of them have left
  // the lists.
  size_t JobCount() const { return translationJobs_ + pipelineJobs_; }
  std::string DriverKey() const { return device_.DriverKey(); }

 private:
  // A job that has left its list is finished: of 10 translations and 20 pipelines, with 3 and 12
  // left, 30 - 3 - 12 = 15 are done.
  size_t FinishedCount() const { return JobCount() - unfinished_.translations.size() - unfinished_.pipelines.size(); }

  // Asks once about each remaining job and drops the finished ones. A dropped job is not asked
  // about again, which is what lets failedPipelines_ count each failure once.
  size_t PollJobs() {
    std::erase_if(unfinished_.translations, [this](const TranslationRequest& job) { return IsFinished(job); });
    std::erase_if(unfinished_.pipelines, [this](const PipelineRequest& job) { return IsFinished(job); });
    return FinishedCount();
  }

  // Asking for the translation again is the poll. Only `pending` matters here: whatever the cache
  // returned, a job that is no longer pending is finished.
  bool IsFinished(const TranslationRequest& job) {
    bool pending = false;
    shaders_.GetTranslation(*job.shader, job.modification, pending);
    return !pending;
  }

  // A missing entry reads as failed, but `pending` is looked at before the status is counted, so a
  // pipeline that has no entry yet is asked about again and not taken for a failure.
  bool IsFinished(const PipelineRequest& job) {
    const PipelineRequest::Outcome outcome = job.TryCreate(shaders_, pipelines_);
    const auto status = outcome.entry ? outcome.entry->pipeline->GetStatus() : Diligent::PIPELINE_STATE_STATUS_FAILED;
    if (outcome.pending || status == Diligent::PIPELINE_STATE_STATUS_COMPILING) return false;
    if (status == Diligent::PIPELINE_STATE_STATUS_FAILED) ++failedPipelines_;
    return true;
  }

  // A pipeline that was linked from parts is ready before its whole form has compiled.
  void AwaitWholePipelines() {
    // The pool is null when the device compiles without one, and then there are no tasks to wait
    // for.
    if (Diligent::IThreadPool* pool = device_.renderDevice->GetShaderCompilationThreadPool()) pool->WaitForAllTasks();
    device_.recordQueue->Sync();
    device_.context->Flush();
    device_.renderDevice->IdleGPU();
  }

  const PrepareThreads threads_ = PrepareThreadsFor(std::thread::hardware_concurrency());
  // Declared before the caches and the jobs, so that it is destroyed after them.
  Device device_;
  ShaderCache shaders_;
  Diligent::RefCntAutoPtr<Diligent::IPipelineStateCache> driverCache_;
  PipelineCache pipelines_;

  // Shrinks as jobs finish; the two counts below keep the sizes it began with.
  RestoredWork unfinished_;
  size_t translationJobs_ = 0;
  size_t pipelineJobs_ = 0;
  size_t failedPipelines_ = 0;
  size_t savedBytes_ = 0;
  // Both times run from the start of Prepare's work, so they include reading the list and the
  // storage.
  double usableAfterMs_ = 0;
  double wholeAfterMs_ = 0;
};

}  // namespace

// hardware_concurrency may give 0, which becomes 4. One thread in six translates, but no fewer
// than 2 and no more than 4: totals of 4, 20 and 32 give 2, 3 and 4 translators and leave 2, 17
// and 28 threads for pipelines.
PrepareThreads PrepareThreadsFor(uint32_t hardwareThreads) {
  constexpr uint32_t kFewestThreads = 4, kThreadsPerTranslator = 6, kFewestTranslators = 2, kMostTranslators = 4;
  const uint32_t total = std::max(hardwareThreads, kFewestThreads);
  return {total, std::clamp(total / kThreadsPerTranslator, kFewestTranslators, kMostTranslators)};
}

bool Prepare(const Profile& profile, const path& gameDataRoot, const path& cacheRoot, const path& progressPath) {
  const ProgressFile progress(progressPath);
  // Failures leave through here, so that a program watching the file sees an end and its reason,
  // not a phase that goes on forever.
  const auto fail = [&](std::string_view reason) {
    rex::LogError("[lumabridge] prepare_pipelines: {}", reason);
    progress.Write("failed", 0, 0, reason);
    return false;
  };
  progress.Write("starting", 0, 0);
  if (const char* refusal = Refusal(profile, cacheRoot)) return fail(refusal);

  const Stopwatch sinceStart;
  const path base = StorageBase(cacheRoot, profile.title_id);
  const path storagePath = platform::WithSuffix(base, kStorageSuffix);
  const path driverCachePath = platform::WithSuffix(base, kDriverCacheSuffix);
  const path listPath = rex::filesystem::GetExecutableFolder() / fmt::format("{:08X}.pipelines.list", profile.title_id);
  if (!AddToStorage(storagePath, RebuildFromList(listPath, profile, gameDataRoot)))
    return fail("cannot write the pipeline storage");
  StoredRecords records;
  if (!ReadStoredPipelines(storagePath, records)) return fail("cannot read the pipeline storage");

  Compilation compilation;
  if (!compilation.CreateDevice()) return fail("no Vulkan device");
  if (!compilation.CreateCaches()) return fail("no shader translator");
  // Only looked at for the log. Its contents are not loaded, as the new cache starts empty.
  if (const auto earlier = platform::Examine(driverCachePath)) {
    rex::LogInfo("[lumabridge] prepare_pipelines: the pipeline cache of {} KB made again", earlier->size >> 10);
  }
  compilation.Run(records, progress, sinceStart);

  const size_t jobs = compilation.JobCount();
  progress.Write("saving", jobs, jobs);
  compilation.SaveDriverCache(driverCachePath);
  // Comes after the driver cache is saved, so a preparation that breaks off earlier does not renew
  // the marker. The done phase follows both, so a program that waits for it does not look too
  // soon.
  WritePreparedMarker(platform::WithSuffix(base, ".prepared"), listPath, compilation.DriverKey());
  progress.Write("done", jobs, jobs);
  compilation.LogSummary();
  return true;
}

}  // namespace lumabridge
