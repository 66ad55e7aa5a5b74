#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace test {

struct HttpAnswer {
  std::string body;
  int status = 200;
  std::string headers;      // each ended by CR LF
  size_t missingBytes = 0;  // announced, but never sent
  bool staysOpen = false;   // the connection falls silent instead of closing
};

// A real HTTP server on the loopback address. Paths without an answer get a 404.
class HttpServer {
 public:
  HttpServer();
  ~HttpServer();

  // Gives the path's address.
  std::string Serve(const std::string& path, HttpAnswer answer);
  std::string Url(const std::string& path) const;
  // The request line and headers of the last request.
  std::string LastRequest() const;

 private:
  void Run();
  // Whether the connection is to stay open.
  bool Answer(intptr_t connection);

  intptr_t listener_;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, HttpAnswer> answers_;
  std::string lastRequest_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

}  // namespace test
