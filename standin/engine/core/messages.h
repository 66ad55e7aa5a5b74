#pragma once

#include <Diligent/interfaces_vk.h>

#include <source_location>
#include <string>

namespace Diligent::vulkan {

void SetMessageCallback(DebugMessageCallbackType callback);

// To the message callback; without one, to standard error.
void Report(DEBUG_MESSAGE_SEVERITY severity, const char* message, const char* origin);
void ReportWarning(const std::string& message, std::source_location where = std::source_location::current());
void ReportError(const std::string& message, std::source_location where = std::source_location::current());

// Reports a failed call as "<what> failed".
bool Succeeded(VkResult result, const char* what, std::source_location where = std::source_location::current());

inline const char* NameOrEmpty(const char* name) { return name ? name : ""; }

}  // namespace Diligent::vulkan
