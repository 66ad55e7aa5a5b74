#include <rex/graphics/primitive_processor.h>
#include <rex/graphics/shared_memory.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace rex::graphics {
namespace {

using xenos::Endian;
using xenos::IndexFormat;
using xenos::PrimitiveType;

constexpr uint32_t kMaxGuestVertices = 0xFFFF;
constexpr uint32_t kRestart16 = 0xFFFF;
constexpr uint32_t kRestart32 = 0xFFFFFFFF;

constexpr std::array<uint32_t, 6> kQuadTriangles{0, 1, 2, 0, 2, 3};
// The corners of an expanded point or rectangle are numbered as a strip.
constexpr std::array<uint32_t, 6> kExpandedTriangles{0, 1, 2, 2, 1, 3};

constexpr uint32_t FanIndexCount(uint32_t vertices) { return vertices < 3 ? 0 : (vertices - 2) * 3; }
constexpr uint32_t QuadIndexCount(uint32_t quads) { return quads * 6; }

// The built-in patterns follow each other, each long enough for the largest draw.
constexpr size_t kExpandedOffset = 0;
constexpr size_t kFanOffset = kExpandedOffset + QuadIndexCount(kMaxGuestVertices) * sizeof(uint32_t);
constexpr size_t kQuadOffset = kFanOffset + FanIndexCount(kMaxGuestVertices) * sizeof(uint16_t);
constexpr size_t kBuiltinBytes = kQuadOffset + QuadIndexCount(kMaxGuestVertices / 4) * sizeof(uint16_t);

template <typename Emit>
void TriangulateFan(uint32_t vertices, Emit emit) {
  for (uint32_t vertex = 2; vertex < vertices; ++vertex) {
    for (uint32_t corner : {0u, vertex - 1, vertex}) emit(corner);
  }
}

template <typename Emit>
void TriangulateQuads(uint32_t quads, const std::array<uint32_t, 6>& pattern, Emit emit) {
  for (uint32_t quad = 0; quad < quads; ++quad) {
    for (uint32_t corner : pattern) emit(4 * quad + corner);
  }
}

template <typename Index>
auto WriterTo(void* memory, size_t offset) {
  return [next = static_cast<uint8_t*>(memory) + offset](uint32_t value) mutable {
    const auto index = static_cast<Index>(value);
    std::memcpy(next, &index, sizeof(index));
    next += sizeof(index);
  };
}

void FillBuiltinIndices(void* memory) {
  TriangulateQuads(kMaxGuestVertices, kExpandedTriangles, WriterTo<uint32_t>(memory, kExpandedOffset));
  TriangulateFan(kMaxGuestVertices, WriterTo<uint16_t>(memory, kFanOffset));
  TriangulateQuads(kMaxGuestVertices / 4, kQuadTriangles, WriterTo<uint16_t>(memory, kQuadOffset));
}

// Only the exchange within an index matters for 16-bit ones.
Endian IndexEndian(IndexFormat format, Endian endian) {
  if (format == IndexFormat::Int32) return endian;
  return endian == Endian::Swap8In16 || endian == Endian::Swap8In32 ? Endian::Swap8In16 : Endian::None;
}

bool IsStrip(PrimitiveType type) {
  return type == PrimitiveType::LineStrip || type == PrimitiveType::LineLoop || type == PrimitiveType::TriangleStrip ||
         type == PrimitiveType::TriangleFan;
}

// Calls `handle` with each stretch of indices between restarts.
template <typename Handle>
void ForEachRun(std::span<const uint32_t> indices, Handle handle) {
  for (auto begin = indices.begin(); begin != indices.end();) {
    const auto end = std::find(begin, indices.end(), kRestart32);
    handle(std::span(begin, end));
    begin = end == indices.end() ? end : end + 1;
  }
}

}  // namespace

struct PrimitiveProcessor::GuestIndices {
  const uint8_t* bytes;
  uint32_t count;
  IndexFormat format;
  Endian endian;
  std::optional<uint32_t> resetIndex;

  // In host order, with the reset index as kRestart32.
  void Decode(std::vector<uint32_t>& indices) const {
    indices.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t stored = 0;
      if (format == IndexFormat::Int16) {
        std::memcpy(&stored, bytes + i * sizeof(uint16_t), sizeof(uint16_t));
      } else {
        std::memcpy(&stored, bytes + i * sizeof(uint32_t), sizeof(uint32_t));
      }
      const uint32_t index = xenos::GpuSwap(stored, endian) & xenos::kVertexIndexMask;
      indices[i] = index == resetIndex ? kRestart32 : index;
    }
  }
};

bool PrimitiveProcessor::InitializeCommon(const HostSupport& support) {
  support_ = support;
  return InitializeBuiltinIndexBuffer(kBuiltinBytes, FillBuiltinIndices);
}

bool PrimitiveProcessor::Process(ProcessedPrimitive& result, const IndexInput& input) {
  const auto initiator = registers_.Get<reg::VGT_DRAW_INITIATOR>();
  result = {};
  result.guestPrimitiveType = result.hostPrimitiveType = initiator.primitiveType;
  result.guestVertexCount = result.hostVertexCount = initiator.indexCount;
  if (registers_.Get<reg::VGT_OUTPUT_PATH_CNTL>().path == xenos::OutputPath::Tessellation) return false;

  const Conversion conversion = ChooseConversion(result);
  switch (initiator.indexSource) {
    case xenos::IndexSource::Automatic: UseBuiltinIndices(conversion, result); return true;
    case xenos::IndexSource::Memory: return ProcessIndexed(conversion, input, result);
    default: return false;
  }
}

PrimitiveProcessor::Conversion PrimitiveProcessor::ChooseConversion(ProcessedPrimitive& result) const {
  const auto unless = [&](bool supported, Conversion conversion, PrimitiveType hostType) {
    if (supported) return Conversion::None;
    result.hostPrimitiveType = hostType;
    return conversion;
  };
  switch (result.guestPrimitiveType) {
    case PrimitiveType::Polygon: result.hostPrimitiveType = PrimitiveType::TriangleFan; [[fallthrough]];
    case PrimitiveType::TriangleFan: return unless(support_.triangleFans, Conversion::Fan, PrimitiveType::TriangleList);
    case PrimitiveType::LineLoop: return unless(support_.lineLoops, Conversion::Loop, PrimitiveType::LineStrip);
    case PrimitiveType::QuadList: return unless(support_.quadLists, Conversion::Quads, PrimitiveType::TriangleList);
    case PrimitiveType::PointList:
      return unless(support_.pointLists, Conversion::ExpandPoints, PrimitiveType::TriangleList);
    case PrimitiveType::RectangleList:
      return unless(support_.rectangleLists, Conversion::ExpandRectangles, PrimitiveType::TriangleList);
    case PrimitiveType::QuadStrip: result.hostPrimitiveType = PrimitiveType::TriangleStrip; return Conversion::None;
    default: return Conversion::None;
  }
}

void PrimitiveProcessor::UseBuiltinIndices(Conversion conversion, ProcessedPrimitive& result) {
  const uint32_t vertices = result.guestVertexCount;
  const auto use = [&](size_t offset, IndexFormat format, uint32_t count) {
    result.indexBufferType = IndexBufferType::Builtin;
    result.hostIndexBufferHandle = offset;
    result.hostIndexFormat = format;
    result.hostVertexCount = count;
  };
  switch (conversion) {
    case Conversion::None: break;
    case Conversion::Fan: use(kFanOffset, IndexFormat::Int16, FanIndexCount(vertices)); break;
    case Conversion::Quads: use(kQuadOffset, IndexFormat::Int16, QuadIndexCount(vertices / 4)); break;
    case Conversion::Loop:
      result.lineLoopClosingIndex = vertices < 2 ? 0 : vertices;
      result.hostVertexCount = vertices < 2 ? 0 : vertices + 1;
      break;
    case Conversion::ExpandPoints:
      result.hostVertexShaderType = HostVertexShaderType::PointList;
      use(kExpandedOffset, IndexFormat::Int32, QuadIndexCount(vertices));
      break;
    case Conversion::ExpandRectangles:
      result.hostVertexShaderType = HostVertexShaderType::RectangleList;
      use(kExpandedOffset, IndexFormat::Int32, QuadIndexCount(vertices / 3));
      break;
  }
}

bool PrimitiveProcessor::ProcessIndexed(Conversion conversion, const IndexInput& input, ProcessedPrimitive& result) {
  const IndexFormat format = registers_.Get<reg::VGT_DRAW_INITIATOR>().indexFormat;
  const Endian endian = IndexEndian(format, registers_.Get<reg::VGT_DMA_SIZE>().endian);
  const uint32_t base = registers_[reg::VGT_DMA_BASE] & ~(xenos::IndexBytes(format) - 1);
  const uint32_t length = result.guestVertexCount * xenos::IndexBytes(format);
  if (!SharedMemory::Contains(base, length)) return false;
  result.guestIndexBase = base;

  std::optional<uint32_t> resetIndex;
  if (registers_.Get<reg::PA_SU_SC_MODE_CNTL>().primitiveReset) {
    const uint32_t index = registers_.Get<reg::VGT_MULTI_PRIM_IB_RESET_INDX>().index;
    if (format == IndexFormat::Int32 || index <= kRestart16) resetIndex = index;
  }
  result.hostPrimitiveReset = resetIndex && IsStrip(result.hostPrimitiveType);

  if (conversion == Conversion::ExpandPoints || conversion == Conversion::ExpandRectangles) {
    UseBuiltinIndices(conversion, result);
    result.indexBufferType = IndexBufferType::BuiltinForGuest;
  } else {
    const bool foreignReset = result.hostPrimitiveReset && (format == IndexFormat::Int32 || resetIndex != kRestart16);
    const bool tooWide = format == IndexFormat::Int32 && !support_.full32BitIndices;
    if (conversion != Conversion::None || foreignReset || tooWide) {
      const uint8_t* bytes = input.captured.size() >= length ? input.captured.data() : sharedMemory_.GuestBytes(base);
      return Convert(conversion, {bytes, result.guestVertexCount, format, endian, resetIndex}, result);
    }
    result.indexBufferType = IndexBufferType::Guest;
    result.hostIndexFormat = format;
  }
  result.hostShaderIndexEndian = endian;
  return input.rangeRequested || sharedMemory_.RequestRange(base, length);
}

bool PrimitiveProcessor::Convert(Conversion conversion, const GuestIndices& indices, ProcessedPrimitive& result) {
  indices.Decode(decoded_);
  converted_.clear();
  ForEachRun(decoded_, [&](std::span<const uint32_t> run) {
    const auto vertices = static_cast<uint32_t>(run.size());
    const auto emit = [&](uint32_t vertex) { converted_.push_back(run[vertex]); };
    if (conversion == Conversion::Fan) return TriangulateFan(vertices, emit);
    if (conversion == Conversion::Quads) return TriangulateQuads(vertices / 4, kQuadTriangles, emit);
    if (vertices < (conversion == Conversion::Loop ? 2 : 1)) return;
    if (result.hostPrimitiveReset && !converted_.empty()) converted_.push_back(kRestart32);
    converted_.insert(converted_.end(), run.begin(), run.end());
    if (conversion == Conversion::Loop) emit(0);
  });

  result.hostVertexCount = static_cast<uint32_t>(converted_.size());
  if (converted_.empty()) return true;
  // In a strip, vertex 65535 would read as a 16-bit restart.
  result.hostIndexFormat = IsStrip(result.hostPrimitiveType) ? IndexFormat::Int32 : indices.format;
  result.indexBufferType = IndexBufferType::Converted;
  void* memory = RequestHostConvertedIndexBufferForCurrentFrame(result.hostIndexFormat, result.hostVertexCount, false,
                                                                result.guestIndexBase, result.hostIndexBufferHandle);
  if (!memory) return false;
  if (result.hostIndexFormat == IndexFormat::Int16) {
    std::ranges::for_each(converted_, WriterTo<uint16_t>(memory, 0));
  } else {
    std::memcpy(memory, converted_.data(), converted_.size() * sizeof(uint32_t));
  }
  return true;
}

}  // namespace rex::graphics
