/*
 * Checks when cached textures are evicted and loaded, using a cache whose textures hold no data
 * but claim a large size. Draw binds one page after another to the same fetch constant, so the
 * order of pages is their order of use, and createdPages and loads record what the cache had to do
 * for them.
 */
#include <gmock/gmock.h>
#include <rex/graphics/texture_cache.h>

#include "tests/standin/sdk/graphics/listing_shared_memory.h"

namespace rex::graphics {
namespace {

using testing::ElementsAre;

// Each of its textures claims 400 MB, so that the third passes the hard limit.
class HeavyCache final : public TextureCache {
 public:
  HeavyCache(const RegisterFile& registers, SharedMemory& memory) : TextureCache(registers, memory) {}
  using TextureCache::BeginFrame;
  using TextureCache::MarkBindingStale;

  std::vector<uint32_t> createdPages;
  bool loadsSucceed = true;
  int loads = 0;

 private:
  struct HeavyTexture : Texture {
    HeavyTexture(TextureCache& cache, const TextureKey& key) : Texture(cache, key, 400 << 20) {}
  };

  std::unique_ptr<Texture> CreateTexture(const TextureKey& key) override {
    createdPages.push_back(key.baseAddress >> xenos::kTexturePageShift);
    return std::make_unique<HeavyTexture>(*this, key);
  }
  bool LoadTextureDataFromResidentMemoryImpl(Texture&, bool, bool) override {
    ++loads;
    return loadsSucceed;
  }
  uint32_t HostSwizzle(const TextureKey&) const override { return xenos::kSwizzleIdentity; }
  uint32_t MaxWidthHeight(xenos::Dimension) const override { return 1; }
  uint32_t MaxDepthOrArraySize(xenos::Dimension) const override { return 1; }
  bool HasHostResolveCopy(const Texture&, bool, bool) override { return false; }
  void BumpEpoch(uint32_t) override {}
};

class TextureCacheTest : public testing::Test {
 protected:
  void Draw(std::initializer_list<uint32_t> pages) {
    for (const uint32_t page : pages) {
      const xenos::TextureFetch fetch{.type = xenos::FetchType::Texture, .basePage = page};
      std::ranges::copy(fetch.Words(), &registers[reg::SHADER_CONSTANT_FETCH_00_0]);
      // The words are written straight into the register array, so the cache has to be told before
      // it looks at binding 0 again.
      cache.MarkBindingStale(0);
      cache.RequestTextures(1);
    }
  }

  std::unique_ptr<memory::Memory> memory = memory::Memory::Create();
  test::ListingSharedMemory shared{*memory};
  RegisterFile registers;
  HeavyCache cache{registers, shared};
};

TEST_F(TextureCacheTest, OverTheLimitTheLeastRecentlyUsedGoesOnceTheGpuIsDoneWithIt) {
  cache.BeginFrame(1, 0);
  Draw({1, 2, 3});
  cache.BeginFrame(2, 0);
  Draw({3, 1});
  // Frame 2 left page 2 as the least recently used, and the second argument now reports frame 2 as
  // finished on the GPU. So page 2 alone is evicted and created again; during the first two frames
  // nothing goes, though the limit is passed.
  cache.BeginFrame(3, 2);
  Draw({1, 2, 3});
  EXPECT_THAT(cache.createdPages, ElementsAre(1, 2, 3, 2));
}

TEST_F(TextureCacheTest, AFailedLoadIsTriedAgain) {
  cache.loadsSucceed = false;
  Draw({1});
  cache.loadsSucceed = true;
  Draw({1, 1});
  // The failed load counts as one and the retry as two; the last draw finds the texture loaded.
  EXPECT_EQ(cache.loads, 2);
}

}  // namespace
}  // namespace rex::graphics
