#include "tests/support/upscalers/fake_dlss.h"
#include "tests/support/upscalers/fake_fidelity_fx.h"

namespace {

// Made before main, so they outlive the renderer.
test::FakeDlss dlss;
test::FakeFidelityFx fidelityFx;

}  // namespace
