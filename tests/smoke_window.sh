#!/usr/bin/env bash
# The real window under a virtual X server: the game starts, takes a few keys
# and a click sent by xdotool, and ends with exit code 0 when asked to close.
#
# Usage: smoke_window.sh PATH/TO/ettermark
# Exit 77 (a skip for CTest) when xvfb-run or xdotool is not installed;
# scripts/bootstrap.sh installs both.
set -u

game=${1:?usage: smoke_window.sh PATH/TO/ettermark}

if [[ ${1:-} != --inner ]]; then
  for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (scripts/bootstrap.sh installs it); the window smoke test did not run"
      exit 77
    fi
  done
  exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" --inner "$game"
fi

# Under the virtual display from here on.
game=$2
export SDL_VIDEO_DRIVER=x11 SDL_AUDIO_DRIVER=dummy
# In the sanitizer build: the system's X11, GL and D-Bus libraries that a real
# window loads keep a few allocations until the process ends, which the leak
# checker would report as the game's. The game's own memory is leak-checked by
# the headless tests; here only errors count.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
saves=$(mktemp -d)
log=$saves/stderr.txt
trap 'rm -rf "$saves"' EXIT

"$game" --windowed --mute --save-dir "$saves" 2>"$log" &
pid=$!

# Still running (a child that ended stays a zombie until it is waited for).
alive() {
  local state
  state=$(ps -o stat= -p "$pid" 2>/dev/null) && [[ $state != Z* ]]
}

fail() {
  echo "FAIL: $*"
  [[ -s $log ]] && { echo "--- the game's standard error:"; cat "$log"; }
  kill -KILL "$pid" 2>/dev/null
  exit 1
}

# The window appears when the game has started its graphics. SDL may make
# the window again once it knows the renderer, so the same window must be
# found twice in a row before it is used.
wid=""
last=""
for _ in $(seq 1 150); do
  alive || fail "the game ended before its window appeared"
  wid=$(xdotool search --onlyvisible --pid "$pid" --name "Ettermark Deep" 2>/dev/null | tail -n 1)
  [[ -n $wid && $wid == "$last" ]] && break
  last=$wid
  sleep 0.3
done
[[ -n $wid && $wid == "$last" ]] || fail "no window named Ettermark Deep within 45 seconds"

# No window manager runs here: give the window the keyboard directly.
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
sleep 0.5

# A step each way, the Items, Map and Help panels opened and closed, a verb
# started and cancelled, and a click on the world.
for k in Right Left i Escape m Escape question Escape a Escape Down Up; do
  xdotool key --delay 150 "$k" || fail "xdotool could not send $k"
  alive || fail "the game ended after the key $k"
done
# Without a window manager the window sits at the screen's corner.
xdotool mousemove 480 200 click 1 || fail "xdotool could not click"
sleep 0.5
alive || fail "the game ended after the click"

# Closing: SDL turns the termination signal into the same quit event as the
# window's close button.
kill -TERM "$pid"
( sleep 10; kill -KILL "$pid" 2>/dev/null ) &
watchdog=$!
wait "$pid"
code=$?
kill "$watchdog" 2>/dev/null
wait "$watchdog" 2>/dev/null
[[ $code -ne 137 ]] || fail "the game did not end within 10 seconds of being asked to close"
[[ $code -eq 0 ]] || fail "the game ended with exit code $code"
echo "PASS: the window took its keys and a click and closed with exit code 0"
