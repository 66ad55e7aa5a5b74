#pragma once

#include <string>
#include <utility>
#include <vector>

namespace test {

// Names and contents, in order. Names are stored as they are, however hostile, and may repeat.
using ZipFiles = std::vector<std::pair<std::string, std::string>>;

// An archive of stored entries.
std::string MakeZip(const ZipFiles& files);

}  // namespace test
