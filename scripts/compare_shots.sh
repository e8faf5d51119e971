#!/bin/bash
# Renders the same scenes with two builds of the game and counts the pixels
# that differ (ImageMagick's `compare -metric AE`): a change meant only to
# draw faster must show 0 in every scene.
#   scripts/compare_shots.sh OLD_ETTERMARK NEW_ETTERMARK [OUT_DIR]
# Exits 1 when any scene differs; the differences are left as OUT_DIR/*.diff.png.
set -u
old=$1
new=$2
out=${3:-$(mktemp -d)}
mkdir -p "$out"
status=0
while IFS='|' read -r name args; do
    [ -z "$name" ] && continue
    eval "\"$old\" --shot \"$out/$name.old.bmp\" $args" >/dev/null 2>&1
    eval "\"$new\" --shot \"$out/$name.new.bmp\" $args" >/dev/null 2>&1
    n=$(compare -metric AE "$out/$name.old.bmp" "$out/$name.new.bmp" "$out/$name.diff.png" 2>&1)
    echo "$name: $n"
    [ "$n" = "0" ] || status=1
done <<'SCENES'
start_noon|--time 12:00
start_dawn|--time 06:00 --script "right right wait:1"
walk_east|--time 12:00 --at 0:114,95 --script "right right right frames:5 dump"
river|--time 12:00 --at 0:124,97
river_walk|--time 13:00 --at 0:124,99 --script "right frames:3"
reedmere|--time 12:00 --at 0:92,128
reedmere_night|--time 22:00 --at 0:92,128
map_edge|--time 12:00 --at 0:4,96
corner|--time 12:00 --at 0:3,3
big_window|--time 12:00 --at 0:124,97 --size 1920x1080
odd_window|--time 12:00 --at 0:92,128 --size 1000x700
small_window|--time 15:00 --at 0:124,97 --size 800x600
cave_night|--time 23:00 --at 1:10,9
cave_walk|--time 23:00 --at 1:10,9 --script "left left up frames:4"
items|--time 12:00 --script "i wait:1"
SCENES
echo "shots in $out"
exit $status
