#pragma once

#include <Diligent/object.h>

namespace Diligent {

enum QUERY_TYPE : uint8_t {
  QUERY_TYPE_OCCLUSION,
  QUERY_TYPE_TIMESTAMP,  // Only ended, never begun.
  QUERY_TYPE_DURATION,
  QUERY_TYPE_NUM_TYPES,
};

struct QueryDesc {
  const char* Name = nullptr;
  QUERY_TYPE Type = QUERY_TYPE_OCCLUSION;
};

struct QueryDataOcclusion {
  QUERY_TYPE Type = QUERY_TYPE_OCCLUSION;
  uint64_t NumSamples = 0;
};

struct QueryDataTimestamp {
  QUERY_TYPE Type = QUERY_TYPE_TIMESTAMP;
  uint64_t Counter = 0;
  uint64_t Frequency = 0;  // Ticks a second.
};

struct QueryDataDuration {
  QUERY_TYPE Type = QUERY_TYPE_DURATION;
  uint64_t Duration = 0;
  uint64_t Frequency = 0;  // Ticks a second.
};

class IQuery : public IDeviceObject {
 public:
  // Fills the record of the query's type; false, without waiting, until the GPU has got past its end.
  // With `autoInvalidate` a result can be read once.
  [[nodiscard]] virtual bool GetData(void* data, uint32_t dataSize, bool autoInvalidate = true) = 0;
};

}  // namespace Diligent
