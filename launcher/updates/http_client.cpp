/*
 * Fetches text into memory and files onto disk over HTTP, through one loop that follows redirects.
 * Each address, the first and each redirect's, must be HTTPS or plain HTTP to the machine itself.
 * The loop looks at the head first: a redirect it will follow ends that transfer and starts
 * another, and any other answer goes to the caller's receiver. Both callers then compare the bytes
 * received with the announced length, and a download that falls short is deleted again.
 */
#include "launcher/updates/http_client.h"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>

#include "base/bytes.h"
#include "base/text.h"
#include "launcher/shell/product.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

using platform::HttpHead;
using platform::HttpReceiver;

constexpr int kForbidden = 403;
constexpr int kTooManyRequests = 429;
constexpr int kRedirects[] = {301, 302, 303, 307, 308};
constexpr int kMostRedirects = 10;
constexpr size_t kGetChunk = 64 * 1024;
constexpr size_t kDownloadChunk = 1024 * 1024;

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";

bool IsHttps(std::string_view url) { return base::StartsWithIgnoringCase(url, kHttps); }

bool IsNumber(std::string_view text) { return !text.empty() && std::ranges::all_of(text, base::IsDigit); }

// The leading digits; 0 without any.
uint64_t ReadNumber(std::string_view text) {
  // from_chars leaves this alone without a digit or on overflow, so both give 0.
  uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

bool IsOctet(std::string_view text) { return IsNumber(text) && text.size() <= 3 && ReadNumber(text) <= 255; }

// Strict on purpose: "127.0.0.1.example.org" and "127.0.0.1@example.org" are elsewhere.
bool IsLoopback(std::string_view authority) {
  const size_t colon = authority.rfind(':');
  // Only a port of digits is cut off. In [::1] the last colon is followed by "1]", so the address
  // stays whole.
  if (colon != std::string_view::npos && IsNumber(authority.substr(colon + 1))) authority = authority.substr(0, colon);
  if (authority == "[::1]" || base::EqualsIgnoringCase(authority, "localhost")) return true;
  const std::vector<std::string_view> numbers = base::Split(authority, '.');
  return numbers.size() == 4 && numbers[0] == "127" && std::ranges::all_of(numbers, IsOctet);
}

std::string ResolveLocation(std::string_view url, const std::string& location) {
  const size_t authority = url.find("//");
  // An absolute address has :// before its first slash or question mark; one inside a query does
  // not count.
  if (location.find("://") < location.find_first_of("/?")) return location;
  if (location.starts_with("//")) return fmt::format("{}{}", url.substr(0, authority), location);

  url = url.substr(0, url.find_first_of("?#"));
  const std::string_view origin = url.substr(0, url.find('/', authority + 2));
  if (location.starts_with('/')) return fmt::format("{}{}", origin, location);
  // Relative to the last slash of the path: from /a/b?c, d leads to /a/d. Without a path, a slash
  // is put in between.
  return fmt::format("{}/{}", url == origin ? origin : url.substr(0, url.rfind('/')), location);
}

// Where the answer leads, when it is a redirect that may be followed.
std::optional<std::string> RedirectTarget(std::string_view url, const HttpHead& head) {
  if (std::ranges::find(kRedirects, head.status) == std::end(kRedirects)) return std::nullopt;
  const std::optional<std::string> location = head.header("Location");
  if (!location) return std::nullopt;
  std::string target = ResolveLocation(url, *location);
  // A redirect is not followed from HTTPS down to plain HTTP, even on loopback. A refused one
  // becomes the final answer.
  if (!IsTrustedAddress(target) || (IsHttps(url) && !IsHttps(target))) return std::nullopt;
  return target;
}

platform::HttpRequest MakeRequest(const std::string& url, std::string_view accept, size_t chunkSize) {
  platform::HttpRequest request{.url = url,
                                .userAgent = fmt::format("{}/{}", kLauncherName, kReleaseVersion),
                                .headers = {"X-GitHub-Api-Version: 2022-11-28"},
                                .chunkSize = chunkSize};
  // A space would split the product name into two tokens.
  std::ranges::replace(request.userAgent, ' ', '-');
  if (!accept.empty()) request.headers.push_back(fmt::format("Accept: {}", accept));
  return request;
}

// The receiver sees the last answer only: a redirect that is not followed is an answer like any other.
std::string Fetch(platform::HttpRequest request, const HttpReceiver& receiver) {
  if (!IsTrustedAddress(request.url)) return "the address is not HTTPS: " + request.url;
  // Up to 10 redirects are followed, so at most 11 requests go out; a redirect on the last is
  // handed to the receiver.
  for (int redirects = 0;; ++redirects) {
    std::optional<std::string> target;
    const auto onHead = [&](const HttpHead& head) {
      if (redirects < kMostRedirects) target = RedirectTarget(request.url, head);
      // False asks the transfer to stop, as the body of a followed redirect is not wanted.
      return !target && receiver.onHead(head);
    };
    std::string error = platform::HttpTransfer(request, {onHead, receiver.onBody});
    // With a target set, the error is dropped, as the transfer was broken off here.
    if (!target) return error;
    request.url = std::move(*target);
  }
}

uint64_t AnnouncedLength(const HttpHead& head) { return ReadNumber(head.header("Content-Length").value_or("")); }

std::string EndedEarly(uint64_t received, uint64_t announced) {
  return fmt::format("the download ended early ({} of {} bytes)", received, announced);
}

bool IsRateLimited(const HttpHead& head) {
  if (head.status != kForbidden && head.status != kTooManyRequests) return false;
  const std::optional<std::string> remaining = head.header("x-ratelimit-remaining");
  // A 403 has other causes as well, so the status counts only when the header says that no
  // requests remain.
  return remaining && ReadNumber(*remaining) == 0;
}

// Streams an answer into a file, which it deletes again unless Finish succeeds.
class FileDownload {
 public:
  // Only references are kept: path, progress and cancel must outlive the object.
  FileDownload(const std::filesystem::path& path, const DownloadProgress& progress, const std::atomic<bool>& cancel)
      : path_(path), progress_(progress), cancel_(cancel) {}

  ~FileDownload() {
    // The file is let go first, since Windows normally refuses to delete one that is open.
    file_ = {};
    if (discard_) std::ignore = platform::Remove(path_);
  }

  bool Begin(const HttpHead& head) {
    if (head.status != kHttpOk) return Fail(fmt::format("HTTP {}", head.status));
    total_ = AnnouncedLength(head);
    platform::Result<platform::File> file = platform::File::Open(path_, platform::File::Mode::Create);
    if (!file) return Fail(file.GetStatus().Message());
    file_ = std::move(*file);
    // Set only once the file is open, so a bad status or a failed open deletes nothing.
    discard_ = true;
    return !cancel_;
  }

  bool Add(base::ByteSpan bytes) {
    if (const platform::Status status = file_.Write(bytes); !status) return Fail(status.Message());
    received_ += bytes.size();
    // The total is 0 when the length is unknown.
    progress_(received_, total_);
    return !cancel_;
  }

  bool Finish(std::string transferError) {
    // A failure noted here goes ahead of whatever the transfer reported once it was stopped.
    if (!error_.empty()) return false;
    if (!transferError.empty()) return Fail(std::move(transferError));
    // On this path error_ stays empty, so HttpDownload leaves its caller's error as it was.
    if (cancel_) return false;
    if (total_ != 0 && received_ != total_) {
      return Fail(EndedEarly(received_, total_));
    }
    // A write can fail as late as the close, so the file is kept only after that succeeds.
    if (const platform::Status status = file_.Close(); !status) return Fail(status.Message());
    discard_ = false;
    return true;
  }

  const std::string& Error() const { return error_; }

 private:
  bool Fail(std::string error) {
    error_ = std::move(error);
    return false;
  }

  const std::filesystem::path& path_;
  const DownloadProgress& progress_;
  const std::atomic<bool>& cancel_;
  platform::File file_;
  bool discard_ = false;
  uint64_t received_ = 0;
  uint64_t total_ = 0;
  std::string error_;
};

}  // namespace

bool IsTrustedAddress(std::string_view url) {
  if (!url.starts_with(kHttp)) return IsHttps(url);
  url.remove_prefix(kHttp.size());
  return IsLoopback(url.substr(0, url.find('/')));
}

HttpResponse HttpGet(const std::string& url, std::string_view accept) {
  HttpResponse response;
  uint64_t announced = 0;
  const auto onHead = [&](const HttpHead& head) {
    response.status = head.status;
    response.rateLimited = IsRateLimited(head);
    announced = AnnouncedLength(head);
    return true;
  };
  const auto onBody = [&](base::ByteSpan bytes) {
    response.body += base::AsText(bytes);
    return true;
  };
  response.error = Fetch(MakeRequest(url, accept, kGetChunk), {onHead, onBody});
  // The connection may close early without either back end calling it an error.
  if (response.error.empty() && response.body.size() < announced)
    response.error = EndedEarly(response.body.size(), announced);
  // With an error the status is 0, so a 200 cut short is not taken for success; the body keeps
  // what arrived.
  if (!response.error.empty()) response.status = 0;
  return response;
}

bool HttpDownload(const std::string& url, const std::filesystem::path& path, const DownloadProgress& progress,
                  const std::atomic<bool>& cancel, std::string& error, const platform::HttpTimeouts& timeouts) {
  platform::HttpRequest request = MakeRequest(url, "application/octet-stream", kDownloadChunk);
  request.timeouts = timeouts;
  FileDownload download(path, progress, cancel);
  const HttpReceiver receiver{[&](const HttpHead& head) { return download.Begin(head); },
                              [&](base::ByteSpan bytes) { return download.Add(bytes); }};
  // Fetch runs to its end before Finish judges the result. On false, the destructor deletes what
  // was written as the function returns.
  if (download.Finish(Fetch(std::move(request), receiver))) return true;
  if (!download.Error().empty()) error = download.Error();
  return false;
}

}  // namespace launcher
