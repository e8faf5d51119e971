#!/bin/bash
# The Debian package, unpacked into a scratch folder as dpkg would lay it out
# under /usr: it holds the game, its own SDL3 and the desktop files, declares
# what it needs, and the game runs from there (self-test, one screen shot, and
# painted art found beside its own bin folder). The desktop entry and the
# metainfo pass the distribution's validators.
#   tests/package.sh BUILD_DIR
set -u
build=${1:?usage: package.sh BUILD_DIR}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kd-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fails=0
fail() { printf 'FAIL: %s\n' "$*"; fails=$((fails + 1)); }

for tool in cpack dpkg dpkg-deb desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { printf 'FAIL: %s is missing (scripts/bootstrap.sh installs it)\n' "$tool"; exit 1; }
done

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(find "$scratch/out" -maxdepth 1 -name 'ettermark_*.deb' | head -n 1)
[[ -n $deb ]] || { echo "FAIL: cpack made no .deb"; exit 1; }
printf 'package: %s, %s bytes\n' "$(basename "$deb")" "$(stat -c %s "$deb")"

# What it needs: the libraries the program links, and the window, key map and
# sound libraries SDL3 opens by name, which no linker sees.
depends=$(dpkg-deb -f "$deb" Depends)
printf 'depends: %s\n' "$depends"
names=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
for want in libc6 libstdc++6 libfreetype6 libfontconfig1 libx11-6 libxkbcommon0 libwayland-client0 \
            libasound2 libpulse0 libudev1 fonts-dejavu-core; do
  grep -qxF "$want" <<<"$names" || fail "Depends does not name $want"
done
# SDL3 travels inside the package where the distribution has none.
listing=$(dpkg-deb -c "$deb")
carried=$(grep -c '\./usr/lib/ettermark/libSDL3\.so\.0$' <<<"$listing")
grep -q '^libsdl3' <<<"$names" || [[ $carried -eq 1 ]] ||
  fail "the package neither depends on SDL3 nor carries it in /usr/lib/ettermark"

root=$scratch/root
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x"; exit 1; }
game=$root/usr/bin/ettermark
[[ -x $game ]] || { echo "FAIL: no usr/bin/ettermark in the package"; exit 1; }
for f in usr/share/applications/org.brask.EttermarkDeep.desktop \
         usr/share/metainfo/org.brask.EttermarkDeep.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/org.brask.EttermarkDeep.svg; do
  [[ -s $root/$f ]] || fail "missing $f"
done
for size in 48 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/org.brask.EttermarkDeep.png
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
  [[ $dims == "${size}x${size}" ]] || fail "icon ${size}x${size} is '$dims'"
done

desktop-file-validate "$root/usr/share/applications/org.brask.EttermarkDeep.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.brask.EttermarkDeep.metainfo.xml" >"$scratch/as.log" 2>&1 ||
  { cat "$scratch/as.log"; fail "appstreamcli validate"; }

# The program takes the SDL3 of its own package, wherever the tree lies.
if [[ $carried -eq 1 ]]; then
  sdl=$(ldd "$game" | awk '$1 == "libSDL3.so.0" { print $3 }')
  [[ $sdl == "$root/usr/bin/../lib/ettermark/libSDL3.so.0" ]] || fail "libSDL3.so.0 resolves to '$sdl'"
fi

home=$scratch/home
mkdir -p "$home"
out=$(HOME=$home "$game" --selftest 2>&1)
grep -q '^SELFTEST PASSED$' <<<"$out" || { tail -n 20 <<<"$out"; fail "--selftest from the package"; }

# Painted art beside the installed tree is found from the program's own folder.
painted=$root/usr/share/ettermark/painted/sprites
mkdir -p "$painted"
cp "$root/usr/share/icons/hicolor/48x48/apps/org.brask.EttermarkDeep.png" "$painted/person_hero.png"
shot=$scratch/shot.bmp
out=$(cd / && HOME=$home "$game" --shot "$shot" --script "right down" 2>&1)
[[ $(head -c 2 "$shot" 2>/dev/null) == BM && $(stat -c %s "$shot") -gt 1000000 ]] ||
  { printf '%s\n' "$out"; fail "--shot from the package wrote no picture"; }
grep -qF "art: painted folder $root/usr/bin/../share/ettermark/painted: 1 sprite(s) overridden" <<<"$out" ||
  { printf '%s\n' "$out"; fail "the installed game did not find its painted art"; }
[[ -z $(ls -A "$home") ]] || fail "a screen shot wrote into the home folder: $(ls -A "$home")"

if [[ $fails -gt 0 ]]; then echo "PACKAGE FAILED ($fails)"; exit 1; fi
echo "PACKAGE PASSED"
