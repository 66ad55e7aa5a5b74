/*
 * Carries messages to the application's callback, or to standard error while none is set. The
 * reporting functions all end in the first Send; Succeeded turns a VkResult into such a report.
 */
#include "standin/engine/core/messages.h"

#include <fmt/format.h>

#include <atomic>
#include <cstdio>

namespace Diligent::vulkan {
namespace {

// Atomic, since one thread may set it while another reports.
std::atomic<DebugMessageCallbackType> messageCallback = nullptr;

void Send(DEBUG_MESSAGE_SEVERITY severity, const char* message, const char* function, const char* file, int line) {
  // Read once into a local, so that a change between the test and the call cannot lead to calling
  // null.
  if (const DebugMessageCallbackType callback = messageCallback) {
    callback(severity, message, function, file, line);
  } else {
    std::fprintf(stderr, "%s (%s)\n", message, function);
  }
}

// The compiler gives the whole signature, of which the qualified name is enough.
std::string FunctionName(std::string_view signature) {
  // "bool a::B::C(int)" becomes "bool a::B::C" and then "a::B::C". Without a space, rfind gives
  // npos, and adding 1 wraps to 0, which keeps the whole text.
  signature = signature.substr(0, signature.find('('));
  return std::string(signature.substr(signature.rfind(' ') + 1));
}

void Send(DEBUG_MESSAGE_SEVERITY severity, const std::string& message, std::source_location where) {
  Send(severity, message.c_str(), FunctionName(where.function_name()).c_str(), where.file_name(), where.line());
}

}  // namespace

void SetMessageCallback(DebugMessageCallbackType callback) { messageCallback = callback; }

void Report(DEBUG_MESSAGE_SEVERITY severity, const char* message, const char* origin) {
  Send(severity, message, origin, "", 0);
}

void ReportWarning(const std::string& message, std::source_location where) {
  Send(DEBUG_MESSAGE_SEVERITY_WARNING, message, where);
}

void ReportError(const std::string& message, std::source_location where) {
  Send(DEBUG_MESSAGE_SEVERITY_ERROR, message, where);
}

bool Succeeded(VkResult result, const char* what, std::source_location where) {
  // Positive results such as VK_INCOMPLETE or VK_SUBOPTIMAL_KHR are not failures.
  if (result >= VK_SUCCESS) return true;
  ReportError(fmt::format("{} failed (VkResult {})", what, static_cast<int>(result)), where);
  return false;
}

}  // namespace Diligent::vulkan
