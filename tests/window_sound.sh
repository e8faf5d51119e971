#!/usr/bin/env bash
# Sound on a real device path: the game in a window under a virtual X server,
# with SDL's disk audio driver writing whatever is played to a file. A journey
# begun from the title (a new hero, the intro, a few steps and a quick save)
# leaves sound in the file, and the options file beside the saves; the same
# journey with --mute leaves the file silent (the device is never opened).
#
# Usage: window_sound.sh PATH/TO/ettermark
# Exit 77 (a skip for CTest) when xvfb-run or xdotool is not installed.
set -u

game=${1:?usage: window_sound.sh PATH/TO/ettermark}

if [[ ${1:-} != --inner ]]; then
  for tool in xvfb-run xdotool od; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (scripts/bootstrap.sh installs it); the window sound test did not run"
      exit 77
    fi
  done
  exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" --inner "$game"
fi

game=$2
export SDL_VIDEO_DRIVER=x11 SDL_AUDIO_DRIVER=disk
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pid=""

alive() {
  local state
  state=$(ps -o stat= -p "$pid" 2>/dev/null) && [[ $state != Z* ]]
}

fail() {
  echo "FAIL: $*"
  for f in "$work"/*/stderr.txt; do [[ -s $f ]] && { echo "--- $f:"; cat "$f"; }; done
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  exit 1
}

# The largest absolute sample in a file of 32-bit floats (0 for no file).
peak() {
  [[ -s $1 ]] || { echo 0; return; }
  od -An -v -f -w4 "$1" | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { printf "%.6f\n", m + 0 }'
}

# One journey: start, the title, a woman named by typing, the intro, steps, F5, close.
journey() {
  local name=$1; shift
  local dir=$work/$name
  mkdir -p "$dir/saves"
  SDL_AUDIO_DISK_OUTPUT_FILE=$dir/sound.raw SDL_DISKAUDIOFILE=$dir/sound.raw \
    "$game" --windowed --save-dir "$dir/saves" "$@" 2>"$dir/stderr.txt" &
  pid=$!
  local wid="" last=""
  for _ in $(seq 1 150); do
    alive || fail "$name: the game ended before its window appeared"
    wid=$(xdotool search --onlyvisible --pid "$pid" --name "Ettermark Deep" 2>/dev/null | tail -n 1)
    [[ -n $wid && $wid == "$last" ]] && break
    last=$wid
    sleep 0.3
  done
  [[ -n $wid && $wid == "$last" ]] || fail "$name: no window within 45 seconds"
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
  # The pointer away from the title's buttons, so the keys choose.
  xdotool mousemove 5 5
  sleep 0.8
  # New journey, the woman, a name, then the intro's three pages.
  xdotool key --delay 200 Return Right || fail "$name: xdotool could not send keys"
  xdotool type --delay 80 "Ama Ket"
  xdotool key --delay 250 Return Return Return Return
  for k in Right Right Down Left F5; do
    xdotool key --delay 300 "$k"
    alive || fail "$name: the game ended after $k"
  done
  sleep 1.5
  kill -TERM "$pid"
  ( sleep 10; kill -KILL "$pid" 2>/dev/null ) &
  local watchdog=$!
  wait "$pid"
  local code=$?
  kill "$watchdog" 2>/dev/null
  wait "$watchdog" 2>/dev/null
  [[ $code -eq 0 ]] || fail "$name: the game ended with exit code $code"
  [[ -s $dir/saves/quick.kds ]] || fail "$name: F5 wrote no quick save (the title, new hero or intro did not lead into play)"
}

journey loud
loud=$(peak "$work/loud/sound.raw")
awk -v p="$loud" 'BEGIN { exit !(p > 0.001 && p < 1.0) }' ||
  fail "a journey begun from the title left no sound (peak $loud) in the disk audio file"

journey quiet --mute
quiet=$(peak "$work/quiet/sound.raw")
awk -v p="$quiet" 'BEGIN { exit !(p == 0) }' || fail "with --mute the disk audio file holds sound (peak $quiet)"

echo "PASS: a journey begun from the title played sound (peak $loud); with --mute it stayed silent"
