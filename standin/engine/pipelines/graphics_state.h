#pragma once

#include <string>

#include "standin/engine/core/gpu.h"

namespace Diligent::vulkan {

// Null when the device can make such a pipeline; else why not. Descriptions may come from a damaged file.
const char* FindGraphicsFault(const LogicalDevice& vk, const GraphicsPipelineDesc& desc);

// The four libraries that a graphics pipeline can be linked from.
enum class Part : VkGraphicsPipelineLibraryFlagsEXT {
  VertexInput = VK_GRAPHICS_PIPELINE_LIBRARY_VERTEX_INPUT_INTERFACE_BIT_EXT,
  VertexShader = VK_GRAPHICS_PIPELINE_LIBRARY_PRE_RASTERIZATION_SHADERS_BIT_EXT,
  PixelShader = VK_GRAPHICS_PIPELINE_LIBRARY_FRAGMENT_SHADER_BIT_EXT,
  Output = VK_GRAPHICS_PIPELINE_LIBRARY_FRAGMENT_OUTPUT_INTERFACE_BIT_EXT,
};

// The fixed-function state of a description without a fault, in Vulkan's structures.
class GraphicsState {
 public:
  GraphicsState(const LogicalDevice& vk, const GraphicsPipelineDesc& desc, bool hasPixelShader);
  GraphicsState(const GraphicsState&) = delete;
  GraphicsState& operator=(const GraphicsState&) = delete;

  const PassFormats& Formats() const { return formats_; }
  // Without shaders, layout or render pass; it points into this object.
  VkGraphicsPipelineCreateInfo CreateInfo() const;
  // For dynamic rendering, in place of a render pass.
  const VkPipelineRenderingCreateInfo& Rendering() const { return rendering_; }
  // Equal for two pipelines that can share the part; the shader's identity is 0 where the part has none.
  std::string Key(Part part, uint64_t shaderId) const;

 private:
  void SetVertexInput(const GraphicsPipelineDesc& desc);
  void SetRasterizer(const RasterizerStateDesc& desc);
  void SetDepthStencil(const DepthStencilStateDesc& desc);
  void SetTargets(const LogicalDevice& vk, const GraphicsPipelineDesc& desc, bool hasPixelShader);

  PassFormats formats_;
  std::vector<VkVertexInputBindingDescription> vertexBuffers_;
  std::vector<VkVertexInputAttributeDescription> attributes_;
  std::array<VkPipelineColorBlendAttachmentState, MAX_RENDER_TARGETS> blends_{};
  std::array<VkFormat, MAX_RENDER_TARGETS> colorFormats_{};
  VkPipelineVertexInputStateCreateInfo vertexInput_;
  VkPipelineInputAssemblyStateCreateInfo inputAssembly_;
  VkPipelineRasterizationStateCreateInfo rasterization_;
  VkPipelineMultisampleStateCreateInfo multisample_;
  VkPipelineDepthStencilStateCreateInfo depthStencil_;
  VkPipelineColorBlendStateCreateInfo colorBlend_;
  VkPipelineRenderingCreateInfo rendering_;
};

inline constexpr uint32_t kMaxVertexBuffers = 4;

}  // namespace Diligent::vulkan
