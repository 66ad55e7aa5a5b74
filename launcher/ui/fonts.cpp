#include "launcher/ui/fonts.h"

#include <imgui.h>

#include <array>
#include <cstdio>

#include "launcher/resources/resource_ids.h"
#include "platform/desktop/resources.h"

namespace launcher::ui {
namespace {

constexpr std::array kFaceNames = {
    "Source Sans 3 Regular", "Source Sans 3 Medium", "Source Sans 3 SemiBold", "Source Sans 3 Bold", "Oswald Medium",
    "Oswald SemiBold",       "Oswald Bold",
};
// Only a default: the atlas bakes each size when it is first drawn.
constexpr float kBaseSize = 16;

std::array<ImFont*, kFaceNames.size()> faces;

}  // namespace

bool LoadFonts() {
  for (std::size_t face = 0; face < faces.size(); ++face) {
    const auto data = platform::EmbeddedResource(kFirstFontResource + static_cast<int>(face));
    if (data.empty()) return false;

    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    std::snprintf(config.Name, sizeof config.Name, "%s", kFaceNames[face]);
    faces[face] = ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data.data()),
                                                             static_cast<int>(data.size()), kBaseSize, &config);
    if (!faces[face]) return false;
  }
  return true;
}

ImFont* FontFace(Font font) { return faces[static_cast<std::size_t>(font)]; }

}  // namespace launcher::ui
