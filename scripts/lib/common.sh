# Shared by every script: the project's folders, progress lines, and building and starting the programs.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
DEPS=${SL2_DEPS_DIR:-$ROOT/build/deps}
JOBS=${SL2_JOBS:-$(nproc)}
export SL2_DEPS_DIR=$DEPS

say() { printf '==> %s\n' "$*" >&2; }

die() {
  printf 'error: %s\n' "$*" >&2
  exit 1
}

# quietly LOG MESSAGE COMMAND...: runs the command into the log; a failure shows the log's end and the message.
quietly() {
  local log=$1 message=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1 && return
  tail -n 20 "$log" >&2
  die "$message (see $log)"
}

# build PRESET [TARGET...]
build() {
  local preset=$1
  shift
  "$ROOT/scripts/setup" "$([ "$preset" = windows ] && echo windows || echo linux)"
  say "Building $preset"
  cd "$ROOT"
  [ -f "build/$preset/build.ninja" ] ||
    quietly "build/$preset/configure.log" "the $preset build could not be configured" cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$JOBS" ${1:+--target "$@"} || die "the $preset build failed"
}

# run_launcher PRESET INSTALLATION PROFILE_STORE: becomes the launcher.
run_launcher() {
  if [ "$1" = windows ]; then
    QUORVANT_VESSIKS_DIR=Z:${3//\//\\} exec "$ROOT/scripts/wine" "$2/Stagelark 2 Launcher.exe"
  fi
  QUORVANT_VESSIKS_DIR=$3 exec "$2/Stagelark 2 Launcher"
}
