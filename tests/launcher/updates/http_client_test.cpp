/*
 * Checks HttpGet and HttpDownload against a local test server that can answer with chosen
 * statuses, headers and bodies cut short. HttpGet tests read the returned response, while download
 * tests go through the fixture's Download, which serves the answer, fetches it into a temporary
 * folder and reduces the outcome to one string. That helper also checks, on each call, that a file
 * exists exactly when the download succeeded.
 */
#include "launcher/updates/http_client.h"

#include <gmock/gmock.h>

#include "platform/file_system.h"
#include "tests/support/files.h"
#include "tests/support/http/http_server.h"

namespace launcher {
namespace {

using ::testing::HasSubstr;

class HttpClient : public ::testing::Test {
 protected:
  // The error, or the file's contents.
  std::string Download(
      const test::HttpAnswer& answer, const DownloadProgress& progress = [](uint64_t, uint64_t) {},
      const platform::HttpTimeouts& timeouts = {}) {
    // A marker that shows whether HttpDownload wrote an error at all; a cancelled download leaves
    // it as it is.
    std::string error = "untouched";
    const bool done =
        HttpDownload(server_.Serve("/file", answer), folder_ / "file", progress, cancel_, error, timeouts);
    EXPECT_EQ(platform::Exists(folder_ / "file"), done);
    return done ? test::ReadFile(folder_ / "file") : error;
  }

  test::HttpServer server_;
  test::TempFolder folder_;
  std::atomic<bool> cancel_ = false;
};

TEST_F(HttpClient, SendsItsHeadersAndKeepsTheBodyOfAnyStatus) {
  const HttpResponse response = HttpGet(server_.Url("/missing?page=2"), "text/x");
  EXPECT_EQ(std::tie(response.status, response.body, response.error), std::tuple(404, "not found", ""));
  for (const char* line : {"GET /missing?page=2 ", "User-Agent: Stagelark-2-Launcher/0.1.0\r\n",
                           "X-GitHub-Api-Version: 2022-11-28\r\n", "Accept: text/x\r\n"}) {
    EXPECT_THAT(server_.LastRequest(), HasSubstr(line));
  }
  EXPECT_EQ(HttpGet(server_.Url("/")).status, 404);
  // Without an accepted type the header is left out, not sent empty.
  EXPECT_THAT(server_.LastRequest(), ::testing::Not(HasSubstr("Accept:")));
}

TEST_F(HttpClient, AnAnswerCutShortHasNoStatusButKeepsWhatArrived) {
  const std::string body(100, 'x');
  for (const int status : {200, 404}) {
    // The server announces 100 + 150 = 250 bytes and sends 100. Even a 404 then loses its status,
    // so a partial body can't pass for a complete answer.
    const HttpResponse response = HttpGet(server_.Serve("/", {.body = body, .status = status, .missingBytes = 150}));
    EXPECT_EQ(std::tie(response.status, response.body, response.error),
              std::tuple(0, body, "the download ended early (100 of 250 bytes)"))
        << status;
  }
}

TEST_F(HttpClient, RecognisesTheRateLimit) {
  // Both parts are needed: a 403 or 429, and a remaining count of 0. The header's name matches in
  // either case.
  const std::tuple<int, const char*, bool> cases[] = {{403, "X-RateLimit-Remaining: 0\r\n", true},
                                                      {429, "x-ratelimit-remaining: 0\r\n", true},
                                                      {403, "x-ratelimit-remaining: 5\r\n", false},
                                                      {403, "", false},
                                                      {200, "x-ratelimit-remaining: 0\r\n", false}};
  for (const auto& [status, header, limited] : cases) {
    EXPECT_EQ(HttpGet(server_.Serve("/", {"", status, header})).rateLimited, limited) << status << header;
  }
}

TEST_F(HttpClient, TrustsOnlyHttpsAndThisMachine) {
  for (const char* url : {"https://example.org/a", "http://127.0.0.1:80/a", "http://localhost", "http://[::1]:1/"}) {
    EXPECT_TRUE(IsTrustedAddress(url)) << url;
  }
  // What counts is the host itself: before "@" stands user information, and after "?" the query,
  // so these lead to example.org despite the loopback address in them.
  for (const char* url : {"http://example.org/", "http://127.0.0.1.example.org/", "http://127.0.0.1:1@example.org/",
                          "http://example.org?@127.0.0.1/", "http://127.999.0.1/", "file:///etc/passwd", ""}) {
    EXPECT_FALSE(IsTrustedAddress(url)) << url;
  }
  EXPECT_EQ(HttpGet("http://example.invalid/").error, "the address is not HTTPS: http://example.invalid/");
  EXPECT_EQ(Download({"", 302, "Location: http://example.invalid/\r\n"}), "HTTP 302");
  // Download serves its answer at /file, so this redirect leads to itself and must end in an error
  // instead of looping.
  EXPECT_EQ(Download({"", 302, "Location: /file\r\n"}), "HTTP 302");

  // "last" is relative and resolves against /a/hop to /a/last. The chain is /file, /a/hop,
  // /a/last.
  server_.Serve("/a/hop", {"", 301, "Location: last\r\n"});
  server_.Serve("/a/last", {"arrived"});
  EXPECT_EQ(Download({"moved", 307, "Location: " + server_.Url("/a/hop") + "\r\n"}), "arrived");
}

TEST_F(HttpClient, ADownloadThatIsNotWholeLeavesNoFile) {
  const std::string body(100, 'x');
  EXPECT_EQ(Download({body, 500}), "HTTP 500");
  EXPECT_EQ(Download({.body = body, .missingBytes = 150}), "the download ended early (100 of 250 bytes)");
  // The connection stays open with a byte missing, so only the one-second receive timeout ends it.
  // The wording of that error is left open.
  EXPECT_THAT(
      Download({.missingBytes = 1, .staysOpen = true}, [](uint64_t, uint64_t) {}, {.receive = std::chrono::seconds(1)}),
      ::testing::Not(::testing::AnyOf("", "untouched")));
  // Cancels in the progress call that reports the last byte: even a fully received body must then
  // leave no file.
  EXPECT_EQ(Download({body}, [this](uint64_t received, uint64_t total) { cancel_ = received == total; }), "untouched");
}

}  // namespace
}  // namespace launcher
