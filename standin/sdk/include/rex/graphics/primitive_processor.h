#pragma once

#include <rex/graphics/host_vertex_shader_type.h>
#include <rex/graphics/registers.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace rex::graphics {

class SharedMemory;

enum class IndexBufferType : uint32_t {
  None = 0,
  Guest = 1,            ///< The guest's indices as they are, in the shared memory at `guestIndexBase`.
  Converted = 2,        ///< `hostIndexBufferHandle` is the handle that the request for space gave.
  Builtin = 3,          ///< `hostIndexBufferHandle` is a byte offset in the built-in indices.
  BuiltinForGuest = 4,  ///< The same, and the vertex shader reads the guest's indices itself.
};

/// A guest draw in terms that the host can draw.
struct ProcessedPrimitive {
  xenos::PrimitiveType guestPrimitiveType = xenos::PrimitiveType::None;
  xenos::PrimitiveType hostPrimitiveType = xenos::PrimitiveType::None;
  HostVertexShaderType hostVertexShaderType = HostVertexShaderType::Vertex;
  uint32_t guestVertexCount = 0;
  uint32_t hostVertexCount = 0;       ///< 0 when there is nothing to draw.
  uint32_t lineLoopClosingIndex = 0;  ///< Of a loop without indices: the vertex that stands for vertex 0 again.
  IndexBufferType indexBufferType = IndexBufferType::None;
  uint32_t guestIndexBase = 0;
  xenos::IndexFormat hostIndexFormat = xenos::IndexFormat::Int16;
  xenos::Endian hostShaderIndexEndian =
      xenos::Endian::None;          ///< The exchange that the vertex shader still has to make.
  bool hostPrimitiveReset = false;  ///< An index of all ones starts a new strip.
  uint64_t hostIndexBufferHandle = 0;
};

/// Where the guest's indices come from, beyond what the registers say.
struct IndexInput {
  bool rangeRequested = false;        ///< The shared memory holds them already.
  std::span<const uint8_t> captured;  ///< Their bytes at the time of the call; converted in place of guest memory's.
};

/// Turns the primitives and indices that the host lacks into ones it has. The derived class supplies the memory.
class PrimitiveProcessor {
 public:
  virtual ~PrimitiveProcessor() = default;
  PrimitiveProcessor(const PrimitiveProcessor&) = delete;
  PrimitiveProcessor& operator=(const PrimitiveProcessor&) = delete;

  /// Processes the draw that the registers describe. Fails for tessellation, for indices inside the packet or outside
  /// physical memory, and when there is no room for converted ones.
  [[nodiscard]] bool Process(ProcessedPrimitive& result, const IndexInput& input = {});

 protected:
  /// What the host draws without help.
  struct HostSupport {
    bool full32BitIndices = false;
    bool triangleFans = false;
    bool lineLoops = false;
    bool quadLists = false;
    bool pointLists = false;
    bool rectangleLists = false;
  };

  PrimitiveProcessor(const RegisterFile& registers, SharedMemory& sharedMemory)
      : registers_(registers), sharedMemory_(sharedMemory) {}

  [[nodiscard]] bool InitializeCommon(const HostSupport& support);

  /// Makes the buffer of fixed index patterns; `fill` writes its `bytes` bytes.
  [[nodiscard]] virtual bool InitializeBuiltinIndexBuffer(size_t bytes, std::function<void(void*)> fill) = 0;
  /// Room for `count` indices until the frame ends, or null. With `coalign` it equals `guestAddress` modulo 16.
  [[nodiscard]] virtual void* RequestHostConvertedIndexBufferForCurrentFrame(xenos::IndexFormat format, uint32_t count,
                                                                             bool coalign, uint32_t guestAddress,
                                                                             uint64_t& handle) = 0;

 private:
  enum class Conversion { None, Fan, Loop, Quads, ExpandPoints, ExpandRectangles };
  struct GuestIndices;

  [[nodiscard]] Conversion ChooseConversion(ProcessedPrimitive& result) const;
  static void UseBuiltinIndices(Conversion conversion, ProcessedPrimitive& result);
  [[nodiscard]] bool ProcessIndexed(Conversion conversion, const IndexInput& input, ProcessedPrimitive& result);
  [[nodiscard]] bool Convert(Conversion conversion, const GuestIndices& indices, ProcessedPrimitive& result);

  const RegisterFile& registers_;
  SharedMemory& sharedMemory_;
  HostSupport support_;
  std::vector<uint32_t> decoded_;  // Both are kept for their storage.
  std::vector<uint32_t> converted_;
};

}  // namespace rex::graphics
