#include "tests/support/upscalers/fake_dlss.h"

#include <Diligent/device_context.h>
#include <rex/logging.h>

#include <algorithm>

#include "lumabridge/src/draw/gpu_objects.h"
#include "lumabridge/src/post/blitter.h"

namespace test {

using namespace Diligent;

namespace {

constexpr SuperResolutionVariantId kDlssId = {7};

// A missing view counts as a mismatch. The size compared is that of the whole texture, not of a
// mip level that the view may select.
bool Is(ITextureView* view, uint32_t width, uint32_t height, TEXTURE_FORMAT format) {
  if (!view) return false;
  const TextureDesc& desc = view->GetTexture()->GetDesc();
  return desc.Width == width && desc.Height == height && desc.Format == format;
}

class Instance final : public ISuperResolution {
 public:
  Instance(FakeDlss& fake, IRenderDevice* device, const SuperResolutionDesc& desc)
      : fake_(fake),
        desc_(desc),
        enlarged_(lumabridge::MakeTexture(device, "Enlarged", desc.OutputWidth, desc.OutputHeight, desc.OutputFormat,
                                          BIND_RENDER_TARGET)),
        ready_(blitter_.Initialize(device) && enlarged_) {}

  const SuperResolutionDesc& GetDesc() const override { return desc_; }

  void Execute(const ExecuteSuperResolutionAttribs& attribs) override {
    // Noted before the checks, so a refused evaluation is counted too.
    fake_.evaluations.push_back(attribs);
    const uint32_t width = desc_.InputWidth, height = desc_.InputHeight;
    if (!ready_ || !Is(attribs.pColorTextureSRV, width, height, desc_.ColorFormat) ||
        !Is(attribs.pDepthTextureSRV, width, height, desc_.DepthFormat) ||
        !Is(attribs.pMotionVectorsSRV, width, height, desc_.MotionFormat) ||
        !Is(attribs.pOutputTextureView, desc_.OutputWidth, desc_.OutputHeight, desc_.OutputFormat)) {
      rex::LogError("DLSS was handed textures that it was not made for");
      return;
    }
    // The scaled blit draws, so it goes to a texture made here as a render target. The output then
    // needs no such binding; the copy relies on the equal size and format checked above.
    blitter_.Blit(attribs.pContext, attribs.pColorTextureSRV, lumabridge::Blitter::Kind::kScaled, {0, 0, width, height},
                  enlarged_->GetDefaultView(TEXTURE_VIEW_RENDER_TARGET), {0, 0, desc_.OutputWidth, desc_.OutputHeight},
                  {});
    attribs.pContext->CopyTexture({.pSrcTexture = enlarged_, .pDstTexture = attribs.pOutputTextureView->GetTexture()});
  }

 private:
  FakeDlss& fake_;
  SuperResolutionDesc desc_;
  lumabridge::Blitter blitter_;
  RefCntAutoPtr<ITexture> enlarged_;
  // Stays last: members are initialized in the order of declaration, and this one's initializer
  // uses blitter_ and enlarged_.
  bool ready_;
};

class Factory final : public ISuperResolutionFactory {
 public:
  Factory(FakeDlss& fake, IRenderDevice* device) : fake_(fake), device_(device) {}

  void EnumerateVariants(uint32_t& count, SuperResolutionInfo* variants) override {
    const SuperResolutionInfo all[] = {{"Test DLSS", kDlssId, SUPER_RESOLUTION_TYPE_TEMPORAL, fake_.nativeResolution},
                                       {"Spatial DLSS", {8}, SUPER_RESOLUTION_TYPE_SPATIAL, true},
                                       {"Another upscaler", {9}, SUPER_RESOLUTION_TYPE_TEMPORAL, true}};
    // Without an array the caller learns the full number, 3. With one, `count` is its capacity on
    // entry and the number written on return: a capacity of 2 yields the first two variants.
    count = variants ? std::min<uint32_t>(count, std::size(all)) : std::size(all);
    if (variants) std::copy_n(all, count, variants);
  }

  void GetSourceSettings(const SuperResolutionSourceSettingsAttribs& attribs,
                         SuperResolutionSourceSettings& settings) override {
    // Indexed by the optimization type, which must be below 5. Multiplying before dividing keeps
    // the fraction: an output 1920 wide gives 1920 * 4 / 6 = 1280, and 1000 gives 666, rounded
    // down. With the modes off the size is 0 by 0.
    constexpr uint32_t kSixths[] = {6, 4, 3, 3, 2};
    const uint32_t sixths = fake_.upscalingModes ? kSixths[attribs.OptimizationType] : 0;
    settings = {attribs.OutputWidth * sixths / 6, attribs.OutputHeight * sixths / 6};
  }

  void CreateSuperResolution(const SuperResolutionDesc& desc, ISuperResolution** upscaler) override {
    // A request for another variant is noted as well, though it gets a null upscaler.
    fake_.instances.push_back(desc);
    RefCntAutoPtr<ISuperResolution> made = desc.VariantId == kDlssId ? new Instance(fake_, device_, desc) : nullptr;
    *upscaler = made.Detach();
  }

 private:
  FakeDlss& fake_;
  IRenderDevice* device_;
};

}  // namespace

FakeDlss::FakeDlss() {
  SetSuperResolutionProvider([this](const SuperResolutionFactoryCreateInfo& info) {
    return RefCntAutoPtr<ISuperResolutionFactory>(new Factory(*this, info.pDevice));
  });
}

FakeDlss::~FakeDlss() { SetSuperResolutionProvider({}); }

}  // namespace test
