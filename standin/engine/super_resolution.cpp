/*
 * Hands out super-resolution factories made by one replaceable provider. While none is set,
 * callers get a factory that reports zero variants and yields null upscalers, so they need no
 * separate check for a missing factory.
 */
#include <Diligent/super_resolution.h>

namespace Diligent {
namespace {

class FactoryWithoutVariants final : public ISuperResolutionFactory {
 public:
  void EnumerateVariants(uint32_t& count, SuperResolutionInfo*) override { count = 0; }
  void GetSourceSettings(const SuperResolutionSourceSettingsAttribs&,
                         SuperResolutionSourceSettings& settings) override {
    settings = {};
  }
  void CreateSuperResolution(const SuperResolutionDesc&, ISuperResolution** upscaler) override { *upscaler = nullptr; }
};

SuperResolutionProvider& Provider() {
  static SuperResolutionProvider provider;
  return provider;
}

}  // namespace

void SetSuperResolutionProvider(SuperResolutionProvider provider) { Provider() = std::move(provider); }

void CreateSuperResolutionFactory(const SuperResolutionFactoryCreateInfo& info, ISuperResolutionFactory** factory) {
  // Detach gives up this function's reference without releasing it, so the caller owns the
  // factory.
  RefCntAutoPtr<ISuperResolutionFactory> made = Provider() ? Provider()(info) : new FactoryWithoutVariants;
  *factory = made.Detach();
}

}  // namespace Diligent
