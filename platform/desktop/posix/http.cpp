/*
 * Runs one GET on a fresh libcurl handle and blocks until it ends. libcurl passes body bytes to
 * Transfer::OnBytes, which delivers the head before the first of them and then the bytes
 * themselves. What the receiver answers or throws is kept in Transfer, and HttpTransfer acts on it
 * once libcurl has returned.
 */
#include "platform/desktop/http.h"

#include <curl/curl.h>

#include <exception>
#include <memory>

namespace platform {
namespace {

// Carries the receiver's answers and exceptions across libcurl's C frames.
struct Transfer {
  CURL* curl;
  const HttpReceiver& receiver;
  bool headDelivered = false;
  bool declined = false;
  std::exception_ptr exception;

  std::optional<std::string> Header(const char* name) const {
    curl_header* header = nullptr;
    // Index 0 is the first header of that name, and -1 means the last response.
    if (curl_easy_header(curl, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK) return std::nullopt;
    return header->value;
  }

  bool DeliverHead() {
    if (headDelivered) return true;
    // Set before the call, so onHead runs at most once even if it throws.
    headDelivered = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return receiver.onHead({static_cast<int>(status), [this](const char* name) { return Header(name); }});
  }

  static size_t OnBytes(char* bytes, size_t, size_t count, void* self) {
    Transfer& transfer = *static_cast<Transfer*>(self);
    try {
      // A declined head keeps onBody from being called.
      transfer.declined =
          !transfer.DeliverHead() || !transfer.receiver.onBody({reinterpret_cast<const uint8_t*>(bytes), count});
    } catch (...) {
      transfer.exception = std::current_exception();
    }
    // An exception must not unwind through C code, so it is stored and the transfer is aborted
    // instead.
    return transfer.declined || transfer.exception ? CURL_WRITEFUNC_ERROR : count;
  }
};

void Configure(CURL* curl, const HttpRequest& request) {
  const HttpTimeouts& timeouts = request.timeouts;
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(request.chunkSize));
  // libcurl has one limit for resolving and connecting, and one for a silent peer in either direction.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>((timeouts.resolve + timeouts.connect).count()));
  // With the default timeouts, connecting may take 30 s, and a transfer ends after 60 s below one
  // byte per second.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.receive.count()));
  // Plain HTTP is for this machine alone, and a proxy would carry it elsewhere.
  if (request.url.starts_with("http:")) curl_easy_setopt(curl, CURLOPT_PROXY, "");
}

}  // namespace

std::string HttpTransfer(const HttpRequest& request, const HttpReceiver& receiver) {
  // Runs once even when several threads arrive together, and a failure is reported to each later
  // call as well.
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) return curl_easy_strerror(initialised);

  // "Accept:" takes away the header that libcurl would send by itself.
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(curl_slist_append(nullptr, "Accept:"),
                                                                            curl_slist_free_all);
  // Declared after the headers and so destroyed before them, as the handle still points to the
  // list.
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!headers || !curl) return curl_easy_strerror(CURLE_OUT_OF_MEMORY);
  // The list already has an entry, so appending leaves its head where it is.
  for (const std::string& header : request.headers) curl_slist_append(headers.get(), header.c_str());

  Transfer transfer{curl.get(), receiver};
  Configure(curl.get(), request);
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Transfer::OnBytes);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  const CURLcode result = curl_easy_perform(curl.get());

  // Both of the receiver's ways to stop look like a write error in the result, so they are sorted
  // out first.
  if (transfer.exception) std::rethrow_exception(transfer.exception);
  if (transfer.declined) return {};
  // The caller can notice the missing bytes only if a length was announced. Otherwise a broken
  // transfer stays an error.
  const bool shorterThanAnnounced = result == CURLE_PARTIAL_FILE && transfer.Header("Content-Length");
  if (result != CURLE_OK && !shorterThanAnnounced) return curl_easy_strerror(result);
  // With an empty body OnBytes never ran, so the head is still due. Its answer no longer matters.
  transfer.DeliverHead();
  return {};
}

}  // namespace platform
