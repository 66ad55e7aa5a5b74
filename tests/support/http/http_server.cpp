/*
 * Serves prepared answers on a loopback socket from one background thread, which takes connections
 * one after another. The test's thread shares the answers and the last request with it under
 * mutex_. The destructor must set stopping_ before it connects to its own port, because the thread
 * waits in accept and looks at the flag only between connections.
 */
#include "tests/support/http/http_server.h"

#include <fmt/core.h>

#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <unistd.h>
#endif

namespace test {
namespace {

#ifdef _WIN32
constexpr int kSendFlags = 0;
void Close(intptr_t socket) { closesocket(socket); }
const int kStarted = [] {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data);
}();
#else
// Without this flag, sending to a client that has hung up would raise SIGPIPE and end the test
// program.
constexpr int kSendFlags = MSG_NOSIGNAL;
void Close(intptr_t socket) { close(socket); }
#endif

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address = {.sin_family = AF_INET, .sin_port = htons(port)};
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

HttpServer::HttpServer() : listener_(socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address = Loopback(0);
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  socklen_t size = sizeof address;
  // Port 0 lets the system pick a free port, which getsockname writes back into address.
  if (bind(listener_, generic, size) != 0 || listen(listener_, 8) != 0 || getsockname(listener_, generic, &size) != 0) {
    throw std::runtime_error("the test server could not listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread(&HttpServer::Run, this);
}

HttpServer::~HttpServer() {
  stopping_ = true;
  // An empty connection wakes the thread.
  const intptr_t waker = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(port_);
  connect(waker, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  Close(waker);
  thread_.join();
  Close(listener_);
}

std::string HttpServer::Serve(const std::string& path, HttpAnswer answer) {
  const std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
  return Url(path);
}

std::string HttpServer::Url(const std::string& path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }

std::string HttpServer::LastRequest() const {
  const std::lock_guard lock(mutex_);
  return lastRequest_;
}

void HttpServer::Run() {
  std::vector<intptr_t> silent;
  while (!stopping_) {
    const intptr_t connection = accept(listener_, nullptr, nullptr);
    if (Answer(connection)) {
      silent.push_back(connection);
    } else {
      Close(connection);
    }
  }
  for (const intptr_t connection : silent) Close(connection);
}

bool HttpServer::Answer(intptr_t connection) {
  std::string request;
  // Reading byte by byte stops exactly after the blank line; a request body stays unread.
  for (char c; !request.ends_with("\r\n\r\n"); request += c) {
    if (recv(connection, &c, 1, 0) != 1) return false;
  }
  // "GET /a HTTP/1.1" gives pathStart 4 and the path "/a".
  const size_t pathStart = request.find(' ') + 1;
  const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);

  HttpAnswer answer{"not found", 404};
  {
    const std::lock_guard lock(mutex_);
    // Stored before the answer goes out, so a client that has its answer finds its request in
    // LastRequest.
    lastRequest_ = request;
    if (answers_.contains(path)) answer = answers_[path];
  }
  // A body of 10 bytes with missingBytes 5 announces 15.
  const std::string text =
      fmt::format("HTTP/1.1 {} Test\r\nContent-Length: {}\r\nConnection: close\r\n{}\r\n{}", answer.status,
                  answer.body.size() + answer.missingBytes, answer.headers, answer.body);
  // send may take only part of the text.
  for (std::string_view rest = text; !rest.empty();) {
    const auto sent = send(connection, rest.data(), rest.size(), kSendFlags);
    if (sent <= 0) return false;
    rest.remove_prefix(sent);
  }
  return answer.staysOpen;
}

}  // namespace test
