#pragma once

#include <bit>
#include <cstdint>

#include <rex/graphics/registers.h>
#include <rex/graphics/shader.h>

namespace lumabridge {

// Calls `visit` with the number of each set bit, lowest first.
template <typename Visitor>
void ForEachBit(uint32_t mask, Visitor visit) {
  for (; mask != 0; mask &= mask - 1) visit(static_cast<uint32_t>(std::countr_zero(mask)));
}

// Calls `visit` with each fetch constant that the shader reads and that does describe a vertex buffer.
template <typename Visitor>
void ForEachVertexBuffer(const rex::graphics::SpirvShader& shader, const rex::graphics::RegisterFile& registers,
                         Visitor visit) {
  uint32_t first = 0;
  for (const uint32_t mask : shader.Analysis().vertexFetches) {
    ForEachBit(mask, [&](uint32_t bit) {
      const rex::graphics::xenos::VertexFetch fetch = registers.VertexFetch(first + bit);
      if (fetch.type == rex::graphics::xenos::FetchType::Vertex) visit(fetch);
    });
    first += 32;
  }
}

}  // namespace lumabridge
