#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "launcher/updates/version.h"

namespace launcher {

struct Release {
  std::string tag;
  Version version;
  std::string name;
  std::string notes;  // Markdown
  std::string published;
  std::string pageUrl;
  std::string archiveName;  // empty when the release has no zip
  std::string archiveUrl;
  uint64_t archiveSize = 0;
  std::string archiveSha256;  // lower-case hexadecimal, or empty
  std::string checksumUrl;
  bool prerelease = false;  // the service's flag, whatever the tag says

  // The tag without its leading "v".
  std::string VersionText() const;
};

struct UpdateCheck {
  bool ok = false;
  bool rateLimited = false;
  std::string error;
  std::vector<Release> releases;  // newest first

  // The newest eligible release, when it is newer than `version`.
  const Release* NewerRelease(const Version& version, bool includePrereleases) const;
  const Release* FindRelease(const Version& version) const;
};

// Waits for the network.
UpdateCheck FetchReleases(const std::string& url);

// Drafts, releases whose tag is no version and releases with a field of the wrong type are left out.
UpdateCheck ParseReleases(std::string_view json);

}  // namespace launcher
