#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One blocking GET through the system's proxy, with certificates checked: WinHTTP on Windows, libcurl elsewhere.
// Redirects are not followed, so that the caller can judge each address.
namespace platform {

struct HttpTimeouts {
  std::chrono::seconds resolve{15};
  std::chrono::seconds connect{15};
  std::chrono::seconds send{30};
  std::chrono::seconds receive{60};
};

struct HttpRequest {
  std::string url;
  std::string userAgent;
  std::vector<std::string> headers;  // "Name: value"
  HttpTimeouts timeouts;
  size_t chunkSize = 0;  // the most that one call of `onBody` gets
};

struct HttpHead {
  int status = 0;
  // Valid during `onHead` only.
  std::function<std::optional<std::string>(const char* name)> header;
};

// Either callback ends the transfer, without an error, by giving false.
struct HttpReceiver {
  std::function<bool(const HttpHead&)> onHead;
  std::function<bool(std::span<const uint8_t>)> onBody;
};

// The failure's text, without a final period; empty for none. A body shorter than announced is the caller's to notice.
[[nodiscard]] std::string HttpTransfer(const HttpRequest& request, const HttpReceiver& receiver);

}  // namespace platform
