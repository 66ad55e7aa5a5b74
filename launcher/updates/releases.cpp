/*
 * Fetches a list of releases and turns its JSON into an UpdateCheck. FetchReleases makes the
 * request and hands the body to ParseReleases, which reads the entries one by one, leaves out the
 * unusable ones and sorts the rest newest first. NewerRelease relies on that order. A refused
 * request, an answer that is no JSON and a lack of memory come back as an error text with `ok`
 * false, not as exceptions.
 */
#include "launcher/updates/releases.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "launcher/shell/log.h"
#include "launcher/updates/http_client.h"

namespace launcher {
namespace {

using Json = nlohmann::json;

// Far above any real list, which holds a page of releases in a few hundred kilobytes. The parsed tree takes up to 75
// times the text's size (deeply nested arrays), and running out of memory while it is built or freed cannot be
// recovered, since freeing it allocates.
constexpr size_t kMostReleaseListBytes = 8 * 1024 * 1024;

std::string JsonString(const Json& value, const char* key) {
  // A key that is missing, null or of another type gives an empty string, so an absent description
  // does not cost the release. On a value that is no object, find gives end().
  const auto found = value.find(key);
  return found != value.end() && found->is_string() ? found->get<std::string>() : "";
}

// The first zip, or the last of the later ones that is for Windows.
const Json* ChooseArchive(const Json& assets) {
  const Json* chosen = nullptr;
  for (const Json& asset : assets) {
    const std::string name = JsonString(asset, "name");
    if (!base::EndsWithIgnoringCase(name, ".zip")) continue;
    // Given "a.zip", "b-windows.zip" and "c.zip", the first is taken, then replaced by the second,
    // and the third changes nothing.
    if (!chosen || name.find("windows") != std::string::npos) chosen = &asset;
  }
  return chosen;
}

uint64_t ReadSize(const Json& asset) {
  const double size = asset.value("size", 0.0);
  // The range is checked before the cast, because converting a double that does not fit the
  // integer type is undefined. A missing or negative size becomes 0.
  return size > 0 && size < 0x1p63 ? static_cast<uint64_t>(size) : 0;
}

void ReadAssets(const Json& assets, Release& release) {
  constexpr std::string_view kDigestPrefix = "sha256:";
  const Json* archive = ChooseArchive(assets);
  if (!archive) return;
  release.archiveName = JsonString(*archive, "name");
  release.archiveUrl = JsonString(*archive, "browser_download_url");
  release.archiveSize = ReadSize(*archive);
  // A digest of another algorithm is ignored, which leaves the archive's SHA-256 empty.
  if (const std::string digest = JsonString(*archive, "digest"); digest.starts_with(kDigestPrefix)) {
    release.archiveSha256 = base::AsciiLower(digest.substr(kDigestPrefix.size()));
  }
  for (const Json& asset : assets) {
    // Only the checksum file named after the chosen archive counts: "a.zip" goes with
    // "a.zip.sha256".
    if (JsonString(asset, "name") == release.archiveName + ".sha256") {
      release.checksumUrl = JsonString(asset, "browser_download_url");
    }
  }
}

// The library's value() throws a type_error when a key is there with the wrong type, such as a
// text for "draft". Catching it here costs this one release and not the whole list.
std::optional<Release> ReadRelease(const Json& object) try {
  if (!object.is_object() || object.value("draft", false)) return std::nullopt;
  const std::string tag = JsonString(object, "tag_name");
  Release release{.tag = tag,
                  .version = ParseVersion(tag),
                  .name = JsonString(object, "name"),
                  .notes = JsonString(object, "body"),
                  .published = JsonString(object, "published_at"),
                  .pageUrl = JsonString(object, "html_url")};
  if (!release.version.valid) return std::nullopt;
  release.prerelease = object.value("prerelease", false);
  // A release without assets is kept, as its notes can still be shown.
  if (const auto assets = object.find("assets"); assets != object.end() && assets->is_array()) {
    ReadAssets(*assets, release);
  }
  return release;
} catch (const Json::type_error&) {
  return std::nullopt;
}

}  // namespace

std::string Release::VersionText() const {
  // "v1.2" and "V1.2" both give "1.2"; a tag that is just "v" stays whole.
  return tag.substr(tag.size() > 1 && base::AsciiLower(tag[0]) == 'v' ? 1 : 0);
}

const Release* UpdateCheck::NewerRelease(const Version& version, bool includePrereleases) const {
  // The list is sorted, so the first eligible release is the newest one, and if that is not newer
  // than `version` no later one is. The pointer returned leads into `releases` and is valid only
  // while that list is unchanged.
  const auto newest =
      std::ranges::find_if(releases, [&](const Release& release) { return includePrereleases || !release.prerelease; });
  return newest != releases.end() && CompareVersions(version, newest->version) ? &*newest : nullptr;
}

const Release* UpdateCheck::FindRelease(const Version& version) const {
  const auto found =
      std::ranges::find_if(releases, [&](const Release& release) { return release.version.SameAs(version); });
  return found != releases.end() ? &*found : nullptr;
}

UpdateCheck ParseReleases(std::string_view json) {
  if (json.size() > kMostReleaseListBytes) {
    LogLine("Updates: the release list has %zu bytes, more than the %zu a list may have", json.size(),
            kMostReleaseListBytes);
    return {.error = "unexpected answer"};
  }
  const Json root = Json::parse(json, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a failed parse gives a discarded value, which this check rejects along
  // with a bare number or string.
  if (!root.is_structured()) return {.error = "unexpected answer"};

  UpdateCheck check{.ok = true};
  const auto add = [&](const Json& element) {
    if (std::optional<Release> release = ReadRelease(element)) check.releases.push_back(std::move(*release));
  };
  if (root.is_array()) {
    for (const Json& element : root) add(element);
  } else {
    // A single object is read as a list of one release.
    add(root);
  }
  // The versions are passed in reverse to put the newest first, and the stable sort leaves equal
  // versions in the order they were received.
  std::ranges::stable_sort(check.releases,
                           [](const Release& x, const Release& y) { return CompareVersions(y.version, x.version); });
  return check;
}

UpdateCheck FetchReleases(const std::string& url) try {
  const HttpResponse response = HttpGet(url, "application/vnd.github+json");
  if (response.Ok()) return ParseReleases(response.body);
  // The client's own error text is preferred; without one the status is given, such as "HTTP 404".
  return {.rateLimited = response.rateLimited,
          .error = response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error};
} catch (const std::bad_alloc&) {
  return {.error = "out of memory"};
}

}  // namespace launcher
