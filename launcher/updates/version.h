#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace launcher {

// "v1.2.3-rc.1+build", read leniently.
struct Version {
  int32_t major = 0;
  int32_t minor = 0;
  int32_t patch = 0;
  bool valid = false;  // the text gave at least two numbers
  bool prerelease = false;
  std::string prereleaseTag;

  bool SameAs(const Version& other) const;
};

Version ParseVersion(std::string_view text);

// Whether a is older than b, by the precedence of semantic versioning.
bool CompareVersions(const Version& a, const Version& b);

}  // namespace launcher
