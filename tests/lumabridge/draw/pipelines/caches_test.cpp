/*
 * Checks that shaders and pipelines are made once, let go when unused, and carried from one run to
 * the next. A program is analysed, described together with the current registers, and turned into
 * a pipeline by the cache; PipelineFiles notes each new pipeline, writes it out as frames end, and
 * in a later run makes the stored ones again, a share a frame. The tests count work and log lines,
 * and step frame numbers by hand to hit limits exactly. Files refer to the caches they were given,
 * so a run closes them before the caches are replaced.
 */
#include <gmock/gmock.h>
#include <rex/graphics/shader_assembler.h>

#include "lumabridge/src/draw/pipelines/pipeline_files.h"
#include "platform/file_fault.h"
#include "tests/lumabridge/draw/pipelines/shader_rig.h"
#include "tests/support/files.h"
#include "tests/support/scoped_flag.h"
#include "tests/support/wait.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using namespace rex::graphics;
using testing::FieldsAre;

using ShaderCacheTest = ShaderRig;

TEST_F(ShaderCacheTest, AnalysesEachProgramOnceEvenWhenThatFails) {
  const std::vector<uint32_t> cut{0x01100000, 0x00200000, 0};
  bool failed = false;
  EXPECT_EQ(shaders->Get(ShaderType::Pixel, cut, 0xAB, &failed), nullptr);
  EXPECT_TRUE(failed);
  // The failure is remembered, and `failed` goes back from true to false: it tells of an analysis
  // that failed in this very call, which keeps the log to one line.
  EXPECT_EQ(shaders->Get(ShaderType::Pixel, cut, 0xAB, &failed), nullptr);
  EXPECT_FALSE(failed);
  EXPECT_EQ(log.Count("pixel shader 00000000000000AB (3 dwords): analysis failed: access violation"), 1);

  const auto* shader = shaders->Get(ShaderType::Vertex, Assemble(ShaderType::Vertex, kCoveringShader), 0xAB);
  EXPECT_NE(shader, nullptr);
  EXPECT_EQ(shaders->Find(ShaderType::Vertex, 0xAB), shader);
  // One failed pixel analysis and one vertex analysis. The hash 0xAB is the same for both, so the
  // shader's type has to be part of the key.
  EXPECT_EQ(shaders->TakeStatistics().analyses.count, 2u);
}

TEST_F(ShaderCacheTest, BuildsEachHostShaderOnceEvenWhenThatFails) {
  const Programs good = Analyze("mov oPos, r0", "mov oC0, r0");
  const Programs bad = Analyze("mov o0, r0", "vfetch r0, r0.x, vf0, float1\nmov oC0, r0");
  bool pending = true;
  // Asked too early, it neither starts a job nor says that one is pending.
  EXPECT_EQ(shaders->GetMotion(*good.vertex, good.keys.vertex, pending), nullptr) << "before its translation";
  EXPECT_FALSE(pending);

  for (int round = 0; round < 2; ++round) {
    EXPECT_NE(Describe(good).pixelShader, nullptr);
    EXPECT_EQ(Describe(bad).vertexShader, nullptr) << "it has no position";
    EXPECT_EQ(Describe(bad).pixelShader, nullptr);
    EXPECT_EQ(Await([&](bool& waiting) { return shaders->GetMotion(*good.vertex, good.keys.vertex, waiting); }),
              nullptr)
        << "it has no constants";
    for (const uint64_t key : {1, 2}) {
      EXPECT_NE(Await([&](bool& waiting) {
                  return shaders->GetSpecialized(*good.pixel, good.keys.pixel, key, std::array{0u}, waiting);
                }),
                nullptr);
    }
  }
  EXPECT_EQ(shaders->GetSpecialized(*bad.pixel, bad.keys.pixel, 1, {}, pending), nullptr);
  EXPECT_EQ(shaders->SpecializedCount(), 2u);
  // Four translations, good and bad of both types, one motion shader and two specialised ones make
  // 7. The second round adds none, and neither do the motion request before the translation or the
  // specialisation of a shader that has failed.
  EXPECT_EQ(shaders->TakeStatistics().jobs.count, 7u);
  EXPECT_EQ(log.Count("translation failed"), 1);
}

// Keys are written to files, so a field that moved would give stored keys another meaning. The
// registers are set to put something into many fields at once, and the expected numbers pin down
// their positions.
TEST_F(ShaderCacheTest, KeysHaveTheirFieldsWhereStoredFilesExpectThem) {
  hostType = HostVertexShaderType::PointList;
  registers[reg::VGT_DRAW_INITIATOR] = 1;
  registers[reg::PA_CL_CLIP_CNTL] = 2 << 14;
  registers[reg::SQ_PROGRAM_CNTL] = 1 << 18;
  registers[reg::SQ_CONTEXT_MISC] = 3 << 8 | 2 << 2;
  registers[reg::RB_SURFACE_INFO] = 1 << 16;
  registers[reg::SQ_INTERPOLATOR_CNTL] = 1 << 16;
  EXPECT_THAT(Analyze(kCoveringShader, "mov oC0, r3").keys, FieldsAre(0x9'8001'0003, 0x6700'0002'0003));
  registers[reg::RB_COLORCONTROL] = 1 << 4;
  EXPECT_EQ(Analyze(kCoveringShader, "mov oC0, r3").keys.pixel, 0x2700'0002'0003u) << "alpha decides the coverage";
  // Without a pixel shader the pixel key is 0, and the low bits of the vertex key are cleared too.
  EXPECT_THAT(Analyze(kCoveringShader, "").keys, FieldsAre(0x9'8000'0000, 0));
}

class PipelineCacheTest : public ShaderRig {
 protected:
  PipelineCache::Entry& TexturedPipeline() {
    const Programs programs = Analyze(kCoveringShader, "tfetch2d r0, r0, tf1\nmov oC0, r0");
    return ReadyPipeline(Describe(programs), programs);
  }

  // 64 bytes.
  RefCntAutoPtr<ITexture> NewTexture() { return MakeTarget(4, 4, TEX_FORMAT_RGBA8_UNORM); }
};

TEST_F(PipelineCacheTest, CreatesEachPipelineOnceEvenWhenThatFails) {
  const Programs programs = Analyze(kCoveringShader, "mov oC0, r0");
  PipelineDescription description = Describe(programs);
  bool created = false;
  const auto* entry = pipelines->Get(description, *programs.vertex, programs.pixel, &created);
  EXPECT_TRUE(created);
  EXPECT_EQ(pipelines->Get(description, *programs.vertex, programs.pixel, &created), entry);
  EXPECT_FALSE(created);

  // An undefined topology makes creation fail. The failure is kept under its description like a
  // success, so the second round gives null without another attempt: one log line, and 2 creations
  // with the good one.
  description.topology = PRIMITIVE_TOPOLOGY_UNDEFINED;
  for (int round = 0; round < 2; ++round)
    EXPECT_EQ(pipelines->Get(description, *programs.vertex, programs.pixel, &created), nullptr);
  EXPECT_EQ(log.Count("could not create Lumabridge draw pipeline 2"), 1);
  EXPECT_EQ(pipelines->TakeCreationTiming().count, 2u);
  EXPECT_FALSE(validation.TakeComplaints().empty());
}

TEST_F(PipelineCacheTest, KeepsABindingSetUntilItHasNotBeenUsedForItsAge) {
  PipelineCache::Entry& entry = TexturedPipeline();
  const auto use = [&](ITexture* first, ITexture* second, uint64_t frame) {
    return pipelines->BindingSetFor(
        entry, std::array<IDeviceObject*, 3>{test::ShaderView(first), test::ShaderView(second), sampler}, frame);
  };
  auto shared = NewTexture(), alone = NewTexture();
  const auto* first = use(shared, shared, 1);
  EXPECT_NE(use(alone, shared, 100), first);
  EXPECT_EQ(use(shared, shared, 101), first);
  // Two sets of two textures and a sampler. The third use finds the first set again and sets
  // nothing.
  EXPECT_EQ(pipelines->TakeVariablesSet(), 6u);
  // From here on the binding sets alone keep the textures alive.
  shared.Release();
  alone.Release();

  EXPECT_THAT(pipelines->ReleaseTextures(699, 600), FieldsAre(0, 0, 0, 0));
  // The set with `alone` was last used in frame 100 and falls due at 100 + 600 = 700. One set and
  // one texture of 64 bytes go; `shared` was in it as well, but the other set, used in frame 101,
  // still holds it.
  EXPECT_THAT(pipelines->ReleaseTextures(700, 600), FieldsAre(0, 1, 1, 64));
  EXPECT_EQ(pipelines->DropUnusedBindings(108, 8), 0u);
  // The remaining set was used in frame 101, so with an age of 8 it goes at 109 and not at 108.
  EXPECT_EQ(pipelines->DropUnusedBindings(109, 8), 1u);
  EXPECT_EQ(pipelines->BindingSetCount(), 0u);
  // The entry's shortcut to its last set must be cleared along with the set, or it would point to
  // freed memory.
  EXPECT_EQ(entry.lastBindingSet, nullptr);
}

TEST_F(PipelineCacheTest, WithoutBindingSetsAPipelineThatIsNotDrawnLetsGoOfItsTextures) {
  const test::ScopedFlag flag("lumabridge_binding_cache", "false");
  Restart();
  PipelineCache::Entry& entry = TexturedPipeline();
  auto& slot = entry.Pixel().textures.at(0);
  {
    const auto texture = NewTexture();
    // Does by hand what a draw does, recording the view in `current` as well. When the block ends,
    // the pipeline is the texture's last holder.
    slot.variable->Set(slot.current = test::ShaderView(texture));
  }
  entry.holdsTextures = true;
  entry.lastDrawnFrame = 1;
  EXPECT_THAT(pipelines->ReleaseTextures(600, 600), FieldsAre(0, 0, 0, 0));
  // Last drawn in frame 1, so an age of 600 is reached at 601. The first field counts pipelines
  // that let go, the second binding sets, of which there are none here.
  EXPECT_THAT(pipelines->ReleaseTextures(601, 600), FieldsAre(1, 0, 1, 64));
  EXPECT_EQ(slot.current, nullptr);
}

// A GPU that makes no graphics pipeline, as one without the target formats of the GPU that stored them.
class WithoutGraphicsPipelines final : public IRenderDevice {
 public:
  // Keeps a reference, so the real device has to outlive this one. Apart from graphics pipelines,
  // calls are passed on to it.
  explicit WithoutGraphicsPipelines(IRenderDevice& gpu) : gpu_(gpu) {}

  void CreateGraphicsPipelineState(const GraphicsPipelineStateCreateInfo&, IPipelineState** pipeline) override {
    *pipeline = nullptr;
  }

  void CreateBuffer(const BufferDesc& desc, const BufferData* data, IBuffer** buffer) override {
    gpu_.CreateBuffer(desc, data, buffer);
  }
  void CreateTexture(const TextureDesc& desc, const TextureData* data, ITexture** texture) override {
    gpu_.CreateTexture(desc, data, texture);
  }
  void CreateSampler(const SamplerDesc& desc, ISampler** sampler) override { gpu_.CreateSampler(desc, sampler); }
  void CreateShader(const ShaderCreateInfo& info, IShader** shader) override { gpu_.CreateShader(info, shader); }
  void CreatePipelineResourceSignature(const PipelineResourceSignatureDesc& desc,
                                       IPipelineResourceSignature** signature) override {
    gpu_.CreatePipelineResourceSignature(desc, signature);
  }
  void CreateComputePipelineState(const ComputePipelineStateCreateInfo& info, IPipelineState** pipeline) override {
    gpu_.CreateComputePipelineState(info, pipeline);
  }
  void CreatePipelineStateCache(const PipelineStateCacheCreateInfo& info, IPipelineStateCache** cache) override {
    gpu_.CreatePipelineStateCache(info, cache);
  }
  void CreateFence(const FenceDesc& desc, IFence** fence) override { gpu_.CreateFence(desc, fence); }
  void CreateQuery(const QueryDesc& desc, IQuery** query) override { gpu_.CreateQuery(desc, query); }
  const RenderDeviceInfo& GetDeviceInfo() const override { return gpu_.GetDeviceInfo(); }
  const GraphicsAdapterInfo& GetAdapterInfo() const override { return gpu_.GetAdapterInfo(); }
  TextureFormatInfoExt GetTextureFormatInfoExt(TEXTURE_FORMAT format) const override {
    return gpu_.GetTextureFormatInfoExt(format);
  }
  IThreadPool* GetShaderCompilationThreadPool() override { return gpu_.GetShaderCompilationThreadPool(); }
  void ReleaseStaleResources() override { gpu_.ReleaseStaleResources(); }
  void IdleGPU() override { gpu_.IdleGPU(); }

 private:
  IRenderDevice& gpu_;
};

class PipelineFilesTest : public ShaderRig {
 protected:
  static constexpr char kSaved[] = "pipeline cache saved";

  void SetUp() override {
    ShaderRig::SetUp();
    target = MakeTarget(kSide, kSide, TEX_FORMAT_RGBA8_UNORM);
  }

  // With the pipelines made on `pipelineDevice`, when one is given.
  void StartRun(IRenderDevice* pipelineDevice = nullptr) {
    // The files refer to the shaders and pipelines that Restart replaces, so they are closed
    // first, which also finishes the run before.
    files.reset();
    Restart();
    if (pipelineDevice) {
      // Replaces the cache before `files` is made below, so that the files refer to this one.
      pipelines.emplace().Initialize(pipelineDevice,
                                     {memoryBuffer->GetDefaultView(BUFFER_VIEW_SHADER_RESOURCE), systemBuffer,
                                      boolLoopBuffer, fetchBuffer, motionBuffer},
                                     false);
    }
    // Cleared before the storage is opened, so that what it logs about earlier runs can be
    // checked.
    log.Clear();
    files.emplace(*shaders, *pipelines).OpenStorage(renderDevice(), folder / "title");
  }

  // As a draw does it. The bias tells pipelines apart.
  StoredPipeline UsePipeline(int32_t depthBias, const char* pixel = "mov oC0, r0") {
    const Programs programs = Analyze(kCoveringShader, pixel);
    StoredPipeline record{programs.vertex->Hash(), programs.keys.vertex, programs.pixel ? programs.pixel->Hash() : 0,
                          programs.keys.pixel, Describe(programs)};
    record.description.depthBias = depthBias;
    bool created = false;
    EXPECT_NE(pipelines->Get(record.description, *programs.vertex, programs.pixel, &created), nullptr);
    // A pipeline that the cache already has, such as one made from the files, is not noted again;
    // otherwise the files would grow with each run.
    if (created) files->NoteDrawPipeline(record);
    return record;
  }

  void EndFrames(int count) {
    while (count-- > 0) files->EndFrame();
  }

  // For work that goes on in the background, where the number of frames needed is not known
  // beforehand.
  bool EndFramesUntilLogged(std::string_view text) {
    return test::WaitUntil([&] {
      EndFrames(20);
      return log.Contains(text);
    });
  }

  test::TempFolder folder;
  std::optional<PipelineFiles> files;
};

TEST_F(PipelineFilesTest, ASecondRunMakesEveryPipelineAgainAFewAFrameAndStoresNothing) {
  StartRun();
  // 69 biases and one pipeline without a pixel shader make 70. They share one vertex and one pixel
  // program, but the vertex shader is translated twice, since its key differs without a pixel
  // shader: hence 2 shaders and 3 translations.
  for (int32_t bias = 0; bias < 69; ++bias) UsePipeline(bias);
  UsePipeline(0, "");
  EndFrames(1);
  EXPECT_FALSE(log.Contains("stored pipelines created"));
  const std::string stored = test::ReadFile(folder / "title.pipelines");

  StartRun();
  EXPECT_TRUE(log.Contains(
      "title.pipelines: 2 shaders, 3 translations and 70 pipelines from earlier runs; pipeline cache 0 KB"));
  // Has the translations ready before the first frame ends, so that the number of pipelines made
  // in a frame depends on the share alone: 64 in the first, the other 6 in the next.
  Describe(Analyze(kCoveringShader, "mov oC0, r0"));
  Describe(Analyze(kCoveringShader, ""));
  EndFrames(1);
  EXPECT_EQ(pipelines->PipelineCount(), 64u);
  EndFrames(2);
  EXPECT_EQ(log.Count("the 70 stored pipelines created"), 1);
  EXPECT_TRUE(log.Contains("70 pipelines with the resource signature, 0 with their own layout"));
  // Both exist by now, so nothing is created or noted and the stored file stays as it was, byte
  // for byte.
  UsePipeline(68);
  UsePipeline(0, "");
  EndFrames(1);
  EXPECT_EQ(pipelines->PipelineCount(), 70u);
  EXPECT_EQ(test::ReadFile(folder / "title.pipelines"), stored);
}

TEST_F(PipelineFilesTest, AStoredPipelineThatTheGpuCannotMakeCountsAmongTheFramesShare) {
  StartRun();
  // One more than a frame's share, 65 in all. If failures were left out of the share, the first
  // frame would try all of them; instead it tries 64 and leaves the last to the second frame.
  for (int32_t bias = 0; bias <= static_cast<int32_t>(PipelineFiles::kStoredPipelinesPerFrame); ++bias) {
    UsePipeline(bias);
  }
  EndFrames(1);

  WithoutGraphicsPipelines gpu(*renderDevice());
  StartRun(&gpu);
  Describe(Analyze(kCoveringShader, "mov oC0, r0"));
  EndFrames(1);
  EXPECT_EQ(log.Count("could not create Lumabridge draw pipeline"), 64);
  EXPECT_FALSE(log.Contains("stored pipelines created"));
  EndFrames(1);
  EXPECT_EQ(log.Count("the 65 stored pipelines created"), 1);
}

TEST_F(PipelineFilesTest, DamagedRecordsNeverReachTheDriver) {
  StartRun();
  const StoredPipeline sound = UsePipeline(0);
  std::vector<StoredPipeline> damaged(5, sound);
  damaged[0].description.colorTargetCount = 200;
  damaged[1].vertexModification |= uint64_t{7} << 32;
  damaged[2].pixelModification |= uint64_t{1} << 60;
  damaged[3].vertexModification = 0;  // No longer outputs what the pixel shader reads.
  damaged[4].pixelHash = 1;           // Merely not stored.
  for (const StoredPipeline& record : damaged) files->NoteDrawPipeline(record);
  EndFrames(1);

  StartRun();
  ASSERT_TRUE(EndFramesUntilLogged("the 1 stored pipelines created"));
  // Five records are left out but four are counted as damaged: the one whose pixel shader is not
  // in the files is skipped without a complaint.
  EXPECT_EQ(log.Text(rex::LogLevel::Warning), "[lumabridge] pipeline storage: 4 damaged records not used\n");
  EXPECT_EQ(pipelines->PipelineCount(), 1u);
}

TEST_F(PipelineFilesTest, SavesTheDriversCacheOnceNewPipelinesHaveStopped) {
  // The end of a run waits for a save that has started.
  const auto savesAfter = [&](int quietFrames, int laterFrames) {
    std::filesystem::remove(folder / "title.pipelines");
    StartRun();
    UsePipeline(0);
    EndFrames(300);
    // Starts the quiet time again. With 599 more frames the first pipeline is 899 frames old, yet
    // nothing is saved; frame 600 after this one brings the save, with both pipelines.
    UsePipeline(1);
    EndFrames(quietFrames);
    if (laterFrames != 0) {
      // The first save has to be over before the next pipeline is noted, so that this one calls
      // for a save of its own.
      EXPECT_TRUE(test::WaitUntil([&] { return log.Contains(kSaved); }));
      files->NoteSpecializedPipeline();
      EndFrames(laterFrames);
    }
    files.reset();
    return log.Count(kSaved);
  };
  EXPECT_EQ(savesAfter(599, 0), 0);
  EXPECT_EQ(savesAfter(600, 0), 1);
  EXPECT_TRUE(log.Contains("KB, 2 new pipelines"));
  EXPECT_EQ(savesAfter(600, 17'999), 1);
  // A second save also needs 18'000 frames since the first, even though the pipelines have long
  // been quiet by then: one frame fewer leaves the count at 1.
  EXPECT_EQ(savesAfter(600, 18'000), 2);
}

TEST_F(PipelineFilesTest, ASaveThatFailedIsTriedAgainWithoutANewPipeline) {
  StartRun();
  UsePipeline(0);
  EndFrames(599);
  // Set up after 599 quiet frames, so that it strikes the save due at the 600th. The later save
  // still reports 1 new pipeline, so the failed one has not reset the count.
  const platform::FileFault fault(1);
  EXPECT_TRUE(EndFramesUntilLogged("KB, 1 new pipelines"));
  EXPECT_TRUE(fault.Happened());
}

TEST_F(PipelineFilesTest, AForeignOrDamagedDriverCacheIsIgnored) {
  StartRun();
  UsePipeline(0);
  EndFrames(600);
  files.reset();
  const std::string saved = test::ReadFile(folder / "title.vkcache");
  ASSERT_FALSE(saved.empty());
  std::string foreign = saved;
  // One flipped bit in the middle is enough for the cache to be refused, as are 7 bytes or 5000 of
  // 0xFF. In each case pipelines can still be made, just without the stored cache.
  foreign[foreign.size() / 2] ^= 1;
  for (const std::string& contents : {saved, foreign, saved.substr(0, 7), std::string(5000, '\xFF')}) {
    test::WriteFile(folder / "title.vkcache", contents);
    StartRun();
    EXPECT_EQ(log.Contains("damaged or another driver's"), contents != saved);
    const Programs programs = Analyze(kCoveringShader, "mov oC0, r0");
    EXPECT_TRUE(ReadyPipeline(Describe(programs), programs).ready);
  }
}

}  // namespace
}  // namespace lumabridge
