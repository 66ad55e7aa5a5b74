# Checks that includes point the way docs/architecture.md draws them. Sourced by scripts/format.

# forbid FOLDER PATTERN [EXCEPTION...]: lists the includes matching PATTERN in FOLDER's sources, less the exceptions.
forbid() {
  local folder=$1 pattern=$2
  shift 2
  local exclusions=() file
  for file in "$@"; do exclusions+=(":!$file"); done
  git grep -n -E "$pattern" -- "$folder/*.cpp" "$folder/*.h" "${exclusions[@]}" || true
}

# The lower layers know nothing of the higher ones, the launcher and the game program share only the profile store
# and what is below it, and product code reaches the stand-ins through their public headers alone.
include_violations() {
  local project='#include ["<](base|launcher|lumabridge|profile_store|src|standin)/'
  forbid platform '#include ["<](base|launcher|lumabridge|profile_store|src|standin|rex|Diligent)/' platform/desktop
  # What only the launcher needs stands above base, whose picture check its picture codecs ask.
  forbid platform/desktop '#include ["<](launcher|lumabridge|profile_store|src|standin|rex|Diligent)/'
  forbid base '#include ["<](platform/desktop|launcher|lumabridge|profile_store|src|standin|rex|Diligent)/'
  forbid profile_store '#include ["<](launcher|lumabridge|src|standin|rex|Diligent)/'
  forbid launcher '#include ["<](lumabridge|src|standin|rex|Diligent)/'
  forbid lumabridge '#include ["<](launcher|profile_store|src|standin)/'
  # The translated image is the one piece of the guest that the game host holds.
  forbid src '#include ["<](launcher|standin)/' src/main.cpp
  forbid standin/sdk '#include ["<](launcher|lumabridge|profile_store|src|standin/engine|standin/guest|Diligent)/'
  forbid standin/engine '#include ["<](launcher|lumabridge|profile_store|src|standin/sdk|standin/guest|rex)/'
  # The guest sees the host only through its one header of hook declarations.
  git grep -n -E "$project" -- 'standin/guest/*.cpp' 'standin/guest/*.h' |
    grep -v -E '#include "(src/hooks\.h|standin/guest/|base/|platform/)' || true

  # Only the operating-system layer tells the systems apart.
  git grep -n -E '_WIN32|<windows\.h>|<unistd\.h>' -- '*.cpp' '*.h' ':!platform' \
    ':!tests/support/http/http_server.cpp' | grep -v -E 'SDL_PROP_WINDOW_WIN32' || true

  # Heavy headers stay out of headers that many files include.
  git grep -n -E '#include [<"](spdlog|toml\+\+|nlohmann|glslang|SPIRV|vulkan)/|#include [<"](platform/vulkan\.h|Diligent/interfaces_vk\.h)' \
    -- '*.h' ':!tests' ':!bench' ':!standin/engine' ':!platform/vulkan.h' ':!profile_store/toml_file.h' \
    ':!lumabridge/src/draw/vulkan_probe.h' || true
}

check_includes() {
  local found
  found=$(cd "$ROOT" && include_violations)
  [ -z "$found" ] && return
  printf '%s\n' "$found" >&2
  die "these includes point against the project's layers"
}
