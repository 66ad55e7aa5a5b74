#pragma once

#include "launcher/content/dlc_library.h"
#include "launcher/content/extracted_copies.h"

namespace launcher {

// The content packages in a folder and its sub-folders, by display name, each with the copy that was extracted from
// it. None is on yet. What can't be read is left out.
[[nodiscard]] std::vector<DlcLibraryPackage> ScanPackages(const std::filesystem::path& folder,
                                                          const std::vector<CopyFolder>& copies);

}  // namespace launcher
