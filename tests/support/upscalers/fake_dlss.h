#pragma once

#include <Diligent/super_resolution.h>

#include <vector>

namespace test {

// Stands for DLSS in the engine's super-resolution module while it lives. An evaluation is a bilinear enlargement; one
// whose textures are not those that the instance was made for is logged as an error and left out.
struct FakeDlss {
  FakeDlss();
  ~FakeDlss();

  bool nativeResolution = true;
  bool upscalingModes = true;  // Quality takes two thirds of each side, ultra performance one third, the others half.

  // What it was handed.
  std::vector<Diligent::SuperResolutionDesc> instances;
  std::vector<Diligent::ExecuteSuperResolutionAttribs> evaluations;
};

}  // namespace test
