/*
 * Makes one blocking GET request through WinHTTP and streams the response to the caller's
 * callbacks. `HttpTransfer` has an `Exchange` send the request and then receive: the receiver sees
 * the head once, then the body in pieces no larger than the buffer. A step that fails leaves the
 * thread's last error, which becomes the returned text; an empty text means success.
 */
#include "platform/desktop/http.h"

#include "platform/windows/win32.h"

#include <winhttp.h>

namespace platform {
namespace {

using win32::Wide;
using InternetHandle = std::unique_ptr<void, decltype([](HINTERNET handle) { WinHttpCloseHandle(handle); })>;

std::string WinErrorText(DWORD code) {
  // WinHTTP's own codes, from 12000 on, have their texts in winhttp.dll and not in the system's
  // table.
  const bool fromWinHttp = code >= WINHTTP_ERROR_BASE && code < WINHTTP_ERROR_BASE + 1000;
  const HMODULE module = fromWinHttp ? GetModuleHandleW(L"winhttp.dll") : nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | (module ? FORMAT_MESSAGE_FROM_HMODULE : 0);
  wchar_t text[1024];
  std::string message = win32::Narrow({text, FormatMessageW(flags, module, code, 0, text, std::size(text), nullptr)});
  // "Access is denied.\r\n" becomes "Access is denied". When nothing else is left, `npos` + 1
  // wraps to 0 and all is erased.
  message.erase(message.find_last_not_of(" .\r\n") + 1);
  return message.empty() ? "Error " + std::to_string(code) : message;
}

int Milliseconds(std::chrono::milliseconds duration) { return static_cast<int>(duration.count()); }

// Each step gives false with the thread's last error set.
class Exchange {
 public:
  bool Send(const HttpRequest& request) {
    const std::wstring url = Wide(request.url);
    wchar_t host[256], path[2048];
    // Host and path are copied into the arrays, and one too long for its array makes the call
    // fail. The query is only pointed to within `url`, which must therefore outlive `parts`.
    URL_COMPONENTS parts = {.dwStructSize = sizeof parts,
                            .lpszHostName = host,
                            .dwHostNameLength = std::size(host),
                            .lpszUrlPath = path,
                            .dwUrlPathLength = std::size(path),
                            .dwExtraInfoLength = ~DWORD{0}};
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) || !OpenSession(request)) return false;
    connection_.reset(WinHttpConnect(session_.get(), host, parts.nPort, 0));
    if (!connection_) return false;

    std::wstring target = path;
    if (parts.lpszExtraInfo) target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    request_.reset(WinHttpOpenRequest(connection_.get(), L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    // Redirects are left to the caller: a 301 arrives at `onHead` with its own status.
    DWORD disabled = WINHTTP_DISABLE_REDIRECTS;
    if (!request_ || !WinHttpSetOption(request_.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled)) {
      return false;
    }

    std::wstring headers;
    for (const std::string& header : request.headers) headers += Wide(header) + L"\r\n";
    return WinHttpSendRequest(request_.get(), headers.c_str(), ~DWORD{0}, nullptr, 0, 0, 0) &&
           WinHttpReceiveResponse(request_.get(), nullptr);
  }

  bool Receive(const HttpReceiver& receiver, std::span<uint8_t> buffer) const {
    if (!receiver.onHead({Status(), [this](const char* name) { return Header(name); }})) return true;
    for (;;) {
      DWORD count = 0;
      if (!WinHttpReadData(request_.get(), buffer.data(), buffer.size(), &count)) return false;
      // The end of the body and a receiver that wants no more both count as success.
      if (count == 0 || !receiver.onBody(buffer.first(count))) return true;
    }
  }

 private:
  bool OpenSession(const HttpRequest& request) {
    // Automatic proxy detection is missing before Windows 8.1; the second type is tried only if
    // the first gave no session.
    for (const DWORD proxy : {WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY}) {
      if (!session_) session_.reset(WinHttpOpen(Wide(request.userAgent).c_str(), proxy, nullptr, nullptr, 0));
    }
    if (!session_) return false;
    const HttpTimeouts& timeouts = request.timeouts;
    WinHttpSetTimeouts(session_.get(), Milliseconds(timeouts.resolve), Milliseconds(timeouts.connect),
                       Milliseconds(timeouts.send), Milliseconds(timeouts.receive));
    return true;
  }

  int Status() const {
    DWORD status = 0, size = sizeof status;
    WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &status, &size,
                        nullptr);
    return static_cast<int>(status);
  }

  std::optional<std::string> Header(const char* name) const {
    const std::wstring wideName = Wide(name);
    DWORD bytes = 0;
    // The first call only asks for the size, terminator included: "gzip" needs 10 bytes, so 5
    // characters. For a missing header the second call fails too.
    WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_CUSTOM, wideName.c_str(), nullptr, &bytes, nullptr);
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_CUSTOM, wideName.c_str(), value.data(), &bytes, nullptr)) {
      return std::nullopt;
    }
    return win32::Narrow(value.c_str());
  }

  // Destroyed from the last to the first, so each handle is closed before the one it was made
  // from.
  InternetHandle session_;
  InternetHandle connection_;
  InternetHandle request_;
};

}  // namespace

std::string HttpTransfer(const HttpRequest& request, const HttpReceiver& receiver) {
  std::vector<uint8_t> buffer(request.chunkSize);
  Exchange exchange;
  // The error is read before `exchange` is destroyed, as closing its handles could change it.
  return exchange.Send(request) && exchange.Receive(receiver, buffer) ? "" : WinErrorText(GetLastError());
}

}  // namespace platform
