#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/desktop/http.h"

// The launcher's only network access. Each call blocks, so it belongs on a background thread. What is downloaded gets
// run, so every address, redirects included, must be HTTPS or on this machine.
namespace launcher {

inline constexpr int kHttpOk = 200;

struct HttpResponse {
  int status = 0;  // 0 when no answer came, or not all of it
  std::string body;
  std::string error;
  bool rateLimited = false;

  bool Ok() const { return status == kHttpOk; }
};

[[nodiscard]] HttpResponse HttpGet(const std::string& url, std::string_view accept = {});

// `total` is 0 when the answer does not announce its length.
using DownloadProgress = std::function<void(uint64_t received, uint64_t total)>;

// True only when a whole answer of status 200 is in the file; otherwise what it wrote is gone again. A cancel leaves
// `error` alone.
[[nodiscard]] bool HttpDownload(const std::string& url, const std::filesystem::path& path,
                                const DownloadProgress& progress, const std::atomic<bool>& cancel, std::string& error,
                                const platform::HttpTimeouts& timeouts = {});

[[nodiscard]] bool IsTrustedAddress(std::string_view url);

}  // namespace launcher
