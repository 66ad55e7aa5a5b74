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
# xdotool's keys go to the window that has the focus: before the launcher's shows, to none.
focused() {
  local id
  id=$(window "$1") && [ -n "$id" ] && [ "$(xdotool getwindowfocus)" = "$id" ]
}

# Without a window's id, import would seize the display and wait for a click.
screenshot() {
  local id
  id=$(window "$1") && [ -n "$id" ] && import -window "$id" "$folder/$2.png"
}

# Enter ends the name, and Down leads through the avatars and colours to the button. Each key is sent once: sent again,
# they would reach the Play page behind the dialog and start the game.
create_profile() { xdotool key --delay 300 Return Down Down Down Return; }

# A black window has one colour, the highway alone some 30,000 and the lit stage behind it many more.
scene_shows() { screenshot '^Stagelark 2$' game && [ "$(identify -format %k "$folder/game.png")" -gt 60000 ]; }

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
retry "the launcher's window" focused 'Launcher$'
create_profile
retry "the first profile" has_profile
sleep 1
screenshot 'Launcher$' launcher || die "the launcher's window could not be taken (see $install/logs)"

say "Playing"
xdotool key Return
retry "the game's start" logged "Play: starting"
retry "the demo scene" scene_shows
xdotool key alt+F4
retry "the launcher's return" logged "the game exited (code 0x00000000)"

echo "The launcher: $folder/launcher.png"
echo "The game:     $folder/game.png"
