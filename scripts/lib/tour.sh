# A new player's first minutes, in a fresh copy of a preset's installation: the first profile, Play, and back.
# Usage: scripts/with-display bash scripts/lib/tour.sh PRESET
set -euo pipefail
source "$(dirname "$0")/common.sh"

preset=$1
folder=$ROOT/build/$preset/tour
install=$folder/install
log=$install/logs/launcher_001.log

# retry WHAT COMMAND...: repeats the command until it succeeds.
retry() {
  local what=$1 deadline=$((SECONDS + 180))
  shift
  until "$@" >/dev/null 2>&1; do
    kill -0 "$launcher" 2>/dev/null || die "the launcher ended before $what (see $install/logs)"
    [ $SECONDS -lt $deadline ] || die "waited in vain for $what (see $install/logs)"
    sleep 0.5
  done
}

window() { xdotool search --onlyvisible --name "$1" | tail -n 1; }
logged() { grep -qF "$1" "$log"; }
has_profile() { [ -f "$folder/store/store.toml" ]; }

# Without a window's id, import would seize the display and wait for a click.
screenshot() {
  local id
  id=$(window "$1") && [ -n "$id" ] && import -window "$id" "$folder/$2.png"
}

# Enter ends the name, and Down leads through the avatars and colours to the button.
create_profile() {
  xdotool key --delay 300 Return Down Down Down Return
  has_profile
}

play() {
  xdotool key Return
  sleep 1
  logged "Play: starting"
}

# A black window has one colour; the lit stage has thousands.
scene_shows() { screenshot '^Stagelark 2$' game && [ "$(identify -format %k "$folder/game.png")" -gt 20000 ]; }

rm -rf "$folder" && mkdir -p "$folder"
cp -r "$ROOT/build/$preset/install" "$install"
rm -rf "$install"/{logs,userdata,*.toml}
cat >"$install/sl2_options.toml" <<OPTIONS
launcher_ui_fullscreen = false
fullscreen = false
window_width = 1280
window_height = 720
OPTIONS

(run_launcher "$preset" "$install" "$folder/store") >"$folder/output.log" 2>&1 &
launcher=$!
trap 'kill $launcher 2>/dev/null || true' EXIT

say "Creating the first profile"
retry "the launcher's window" logged "page: Play"
retry "the first profile" create_profile
sleep 1
screenshot 'Launcher$' launcher

say "Playing"
retry "the game's start" play
retry "the demo scene" scene_shows
xdotool key alt+F4
retry "the launcher's return" logged "the game exited (code 0x00000000)"

echo "The launcher: $folder/launcher.png"
echo "The game:     $folder/game.png"
