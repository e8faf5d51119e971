#!/usr/bin/env bash
# shellcheck disable=SC1091  # /etc/os-release is sourced in subshells on purpose
# Ettermark Deep: bring this machine up to what the game needs to build, test and play.
#
# Safe to run any number of times. When everything is already present it only looks
# (dpkg-query, pkg-config, a couple of file tests) and prints nothing, so play.sh and
# test.sh can call it on every run.
#
# On Debian-like systems it installs what is missing with apt. SDL3 3.2+ and NanoSVG
# are not packaged for Debian 12 (bookworm); there the script takes them from the next
# Debian release (trixie) through a private apt state of its own (the machine's apt
# configuration is left untouched): SDL3 is built from trixie's source package and
# installed under /usr/local, NanoSVG's headers are copied out of trixie's -dev package.
# On other systems it only checks and says which packages to install
# (see docs/DEPENDENCIES.md).
#
# Environment:
#   KD_BOOTSTRAP_DIR   private state, downloads and logs (default /var/cache/kd-bootstrap)
#   KD_NEXT_SUITE      Debian suite that SDL3/NanoSVG are taken from (default trixie)
set -euo pipefail

STATE_DIR=${KD_BOOTSTRAP_DIR:-/var/cache/kd-bootstrap}
NEXT_SUITE=${KD_NEXT_SUITE:-trixie}
PREFIX=/usr/local
SDL_MIN=3.2.0

# Always needed: tool chain, libraries the game links, test and benchmark tools,
# fonts, what the window smoke tests run under, and Clang with its libFuzzer
# runtime for the save reader's fuzz test.
BASE_PKGS=(
  build-essential cmake ninja-build pkg-config git ca-certificates xz-utils dpkg-dev
  libfreetype-dev libstb-dev libfontconfig-dev fonts-dejavu-core fonts-liberation
  libgtest-dev libgmock-dev libbenchmark-dev imagemagick librsvg2-bin
  libtcod-dev
  xvfb xauth xdotool procps
  desktop-file-utils appstream
  clang libclang-rt-dev
)

# Only needed when SDL3 has to be built here: the development files of every video
# and audio back end we want compiled in (X11, Wayland, PulseAudio, PipeWire, ALSA).
SDL_BUILD_PKGS=(
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxfixes-dev libxi-dev
  libxss-dev libxtst-dev libxkbcommon-dev libwayland-dev wayland-protocols
  libdecor-0-dev libegl-dev libgl-dev libgles-dev libdrm-dev libgbm-dev
  libpulse-dev libpipewire-0.3-dev libasound2-dev libudev-dev libdbus-1-dev
  libibus-1.0-dev
)

say() { printf 'bootstrap: %s\n' "$*" >&2; }
die() { printf 'bootstrap: error: %s\n' "$*" >&2; exit 1; }

# Runs a noisy command with its output kept in a log; on failure shows the log's tail.
LOG_DIR=""
quiet() {
  local name=$1; shift
  local log="${LOG_DIR:-/tmp}/$name.log"
  "$@" >"$log" 2>&1 && return 0
  local rc=$?
  printf 'bootstrap: step "%s" failed (exit %d); last lines of %s:\n' "$name" "$rc" "$log" >&2
  tail -n 25 "$log" >&2 || true
  return "$rc"
}

# ---------------------------------------------------------------------------------
# Looking (fast, no privileges, no network)

have_sdl3() { pkg-config --atleast-version="$SDL_MIN" sdl3 2>/dev/null; }

NANOSVG_DIRS=(/usr/include/nanosvg /usr/local/include/nanosvg)
have_nanosvg() {
  local d
  for d in "${NANOSVG_DIRS[@]}"; do
    [[ -f $d/nanosvg.h && -f $d/nanosvgrast.h ]] && return 0
  done
  return 1
}

# Prints the packages of "$@" that dpkg does not have installed.
missing_debs() {
  local installed
  installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "$@" 2>/dev/null |
    awk '$2 == "ii" { print $1 }' | sort -u) || true
  local p
  for p in "$@"; do
    grep -qx -- "$p" <<<"$installed" || printf '%s\n' "$p"
  done
}

# ---------------------------------------------------------------------------------
# Systems without apt: check and advise only.

non_debian() {
  local missing=()
  local t
  for t in cmake ninja pkg-config c++ git; do
    command -v "$t" >/dev/null 2>&1 || missing+=("$t")
  done
  if command -v pkg-config >/dev/null 2>&1; then
    have_sdl3 || missing+=("SDL3 >= 3.2")
    for t in freetype2 fontconfig gtest gmock benchmark; do
      pkg-config --exists "$t" 2>/dev/null || missing+=("$t")
    done
  fi
  have_nanosvg || missing+=(nanosvg)
  [[ -f /usr/include/stb/stb_image.h || -f /usr/include/stb_image.h ||
     -f /usr/local/include/stb/stb_image.h || -f /usr/local/include/stb_image.h ]] ||
    missing+=(stb_image)
  [[ ${#missing[@]} -eq 0 ]] && return 0

  local id="" like=""
  if [[ -r /etc/os-release ]]; then
    id=$(. /etc/os-release && printf '%s' "${ID:-}")
    like=$(. /etc/os-release && printf '%s' "${ID_LIKE:-}")
  fi
  say "missing: ${missing[*]}"
  case " $id $like " in
    *" fedora "*|*" rhel "*)
      say "install with: sudo dnf install gcc-c++ cmake ninja-build pkgconf-pkg-config git" \
          "SDL3-devel freetype-devel fontconfig-devel stb-devel nanosvg-devel" \
          "gtest-devel gmock-devel google-benchmark-devel ImageMagick librsvg2-tools" \
          "xorg-x11-server-Xvfb xdotool dejavu-sans-fonts liberation-fonts" ;;
    *" arch "*)
      say "install with: sudo pacman -S --needed base-devel cmake ninja pkgconf git" \
          "sdl3 freetype2 fontconfig stb nanosvg gtest benchmark imagemagick librsvg" \
          "xorg-server-xvfb xdotool ttf-dejavu ttf-liberation" ;;
    *)
      say "install the packages listed in docs/DEPENDENCIES.md with your package manager" ;;
  esac
  exit 1
}

# ---------------------------------------------------------------------------------
# apt helpers

APT_INSTALL=(apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=900)

apt_update() {
  local _
  for _ in 1 2 3; do
    if quiet apt-update env DEBIAN_FRONTEND=noninteractive \
        apt-get update -o DPkg::Lock::Timeout=900; then
      return 0
    fi
    sleep 10
  done
  die "apt-get update failed (see $LOG_DIR/apt-update.log)"
}

# Prints the candidate version of a package from the configured sources, or nothing.
apt_candidate() {
  apt-cache policy "$1" 2>/dev/null | awk '$1 == "Candidate:" && $2 != "(none)" { print $2; exit }'
}

# Drops from "$@" the names the configured sources do not know, with a note.
filter_known() {
  local p v
  for p in "$@"; do
    v=$(apt_candidate "$p")
    if [[ -n $v ]]; then printf '%s\n' "$p"; else say "note: $p is not in your apt sources, skipped"; fi
  done
}

# ---------------------------------------------------------------------------------
# Private apt state for the next Debian release. Nothing of it touches /etc/apt or
# /var/lib/apt: its own sources list, lists, cache and an empty dpkg status file.

PRIV=""
PRIV_OPTS=()

# The Debian archive this machine already uses, read from its own apt sources.
read_debian_mirror() {
  local codename=""
  [[ -r /etc/os-release ]] && codename=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")
  local files=() f
  for f in /etc/apt/sources.list.d/*.sources; do [[ -f $f ]] && files+=("$f"); done
  local lists=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do [[ -f $f ]] && lists+=("$f"); done

  # "uri suite" pairs of every enabled binary source, deb822 first, then one-line.
  {
    if [[ ${#files[@]} -gt 0 ]]; then
      awk '
        function flush() {
          if (types ~ /(^| )deb( |$)/ && enabled !~ /^(no|false|0)$/ && uris != "") {
            n = split(uris, u, " "); m = split(suites, s, " ")
            for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print u[i], s[j]
          }
          types = ""; uris = ""; suites = ""; enabled = ""
        }
        FNR == 1 && NR > 1 { flush() }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        {
          key = tolower($1); sub(/:$/, "", key); val = $0; sub(/^[^:]*:[ \t]*/, "", val)
          if (key == "types") types = val
          else if (key == "uris") uris = val
          else if (key == "suites") suites = val
          else if (key == "enabled") enabled = tolower(val)
        }
        END { flush() }
      ' "${files[@]}"
    fi
    if [[ ${#lists[@]} -gt 0 ]]; then
      sed -e 's/#.*//' -e 's/\[[^]]*\]//' "${lists[@]}" | awk '$1 == "deb" { print $2, $3 }'
    fi
  } | awk -v code="$codename" '
      $1 ~ /^cdrom:/ || $1 ~ /security/ || $2 ~ /security/ { next }
      $2 == code || $2 == "stable" || $2 == "testing" || $2 == "unstable" || $2 == "sid" {
        if (!best) best = $1
      }
      $1 ~ /\/debian\/?$/ { if (!any) any = $1 }
      END { if (best) print best; else if (any) print any }
    '
}

setup_private_apt() {
  [[ -n $PRIV ]] && return 0
  local mirror keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  mirror=$(read_debian_mirror)
  [[ -n $mirror ]] || die "found no Debian archive in /etc/apt/sources.list(.d); cannot fetch $NEXT_SUITE packages"
  [[ -f $keyring ]] || die "$keyring is missing (apt-get install debian-archive-keyring)"
  local arch
  arch=$(dpkg --print-architecture)

  PRIV=$STATE_DIR/apt
  mkdir -p "$PRIV/lists/partial" "$PRIV/cache/archives/partial" "$PRIV/sources.list.d" \
           "$PRIV/preferences.d"
  : >"$PRIV/status"
  : >"$PRIV/preferences"
  printf 'deb [arch=%s signed-by=%s] %s %s main\ndeb-src [signed-by=%s] %s %s main\n' \
    "$arch" "$keyring" "$mirror" "$NEXT_SUITE" "$keyring" "$mirror" "$NEXT_SUITE" \
    >"$PRIV/sources.list"
  PRIV_OPTS=(
    -o Dir::State="$PRIV"
    -o Dir::State::Lists="$PRIV/lists"
    -o Dir::State::status="$PRIV/status"
    -o Dir::State::extended_states="$PRIV/extended_states"
    -o Dir::Cache="$PRIV/cache"
    -o Dir::Cache::archives="$PRIV/cache/archives"
    -o Dir::Etc::SourceList="$PRIV/sources.list"
    -o Dir::Etc::SourceParts="$PRIV/sources.list.d"
    -o Dir::Etc::Preferences="$PRIV/preferences"
    -o Dir::Etc::PreferencesParts="$PRIV/preferences.d"
    -o Acquire::Languages=none
    -o APT::Get::List-Cleanup=false
  )
  say "reading Debian $NEXT_SUITE package lists (private apt state in $PRIV)"
  quiet private-apt-update apt-get "${PRIV_OPTS[@]}" update ||
    die "could not read $NEXT_SUITE from $mirror (see $LOG_DIR/private-apt-update.log)"
  if grep -qE 'NO_PUBKEY|not signed|is not signed|GPG error' "$LOG_DIR/private-apt-update.log"; then
    die "$NEXT_SUITE's release file did not verify against $keyring"
  fi
}

in_dir() { local d=$1; shift; (cd "$d" && "$@"); }

# A folder apt's download sandbox user may write into.
fresh_download_dir() {
  local d=$1
  rm -rf "$d"
  mkdir -p "$d"
  if id _apt >/dev/null 2>&1; then chown _apt "$d"; fi
}

# ---------------------------------------------------------------------------------
# SDL3 from the next release's source package

build_sdl3() {
  setup_private_apt
  local src=$STATE_DIR/src
  fresh_download_dir "$src"
  quiet sdl3-download in_dir "$src" apt-get "${PRIV_OPTS[@]}" source --download-only libsdl3 ||
    die "could not download the libsdl3 source package from $NEXT_SUITE"
  local dsc
  dsc=$(find "$src" -maxdepth 1 -name 'libsdl3_*.dsc' | head -n 1)
  [[ -n $dsc ]] || die "no libsdl3 .dsc was downloaded"
  # libsdl3_3.2.20+ds-2.dsc -> 3.2.20
  local ver
  ver=$(basename "$dsc" .dsc); ver=${ver#libsdl3_}; ver=${ver#*:}; ver=${ver%-*}; ver=${ver%%+*}
  say "building SDL3 $ver from $NEXT_SUITE source (takes a few minutes)"

  # apt already checked the files against the signed Sources index; the maintainer's
  # own signature on the .dsc would need debian-keyring, which is not wanted here.
  quiet sdl3-unpack dpkg-source --no-check -x "$dsc" "$src/tree" ||
    die "could not unpack $dsc"

  local build=$src/build
  quiet sdl3-configure cmake -S "$src/tree" -B "$build" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
      -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
      -DSDL_INSTALL_DOCS=OFF \
      -DSDL_X11=ON -DSDL_WAYLAND=ON -DSDL_WAYLAND_LIBDECOR=ON -DSDL_OFFSCREEN=ON \
      -DSDL_PULSEAUDIO=ON -DSDL_PIPEWIRE=ON -DSDL_ALSA=ON ||
    die "SDL3 configure failed (see $LOG_DIR/sdl3-configure.log)"

  # SDL quietly leaves out a back end whose development files are missing; the game
  # must not end up with a library that cannot open a window or play a sound here.
  local cfg want
  cfg=$(find "$build" -name SDL_build_config.h | head -n 1)
  [[ -n $cfg ]] || die "SDL3 configure produced no SDL_build_config.h"
  for want in SDL_VIDEO_DRIVER_X11 SDL_VIDEO_DRIVER_WAYLAND SDL_VIDEO_DRIVER_OFFSCREEN \
              SDL_AUDIO_DRIVER_PULSEAUDIO SDL_AUDIO_DRIVER_PIPEWIRE SDL_AUDIO_DRIVER_ALSA; do
    grep -qE "^#define $want( |$)" "$cfg" ||
      die "SDL3 was configured without $want (see $LOG_DIR/sdl3-configure.log)"
  done

  quiet sdl3-build ninja -C "$build" -j"$(nproc)" ||
    die "SDL3 build failed (see $LOG_DIR/sdl3-build.log)"
  quiet sdl3-install cmake --install "$build" || die "SDL3 install failed"
  cp "$build/install_manifest.txt" "$STATE_DIR/sdl3-install-manifest.txt" 2>/dev/null || true
  ldconfig
  rm -rf "$src"
  have_sdl3 || die "SDL3 was installed to $PREFIX but pkg-config still does not find sdl3 >= $SDL_MIN"
}

# ---------------------------------------------------------------------------------
# NanoSVG headers from the next release's -dev package

install_nanosvg_headers() {
  setup_private_apt
  local dl=$STATE_DIR/nanosvg
  fresh_download_dir "$dl"
  say "installing NanoSVG headers from $NEXT_SUITE's libnanosvg-dev"
  quiet nanosvg-download in_dir "$dl" apt-get "${PRIV_OPTS[@]}" download libnanosvg-dev ||
    die "could not download libnanosvg-dev from $NEXT_SUITE"
  local deb
  deb=$(find "$dl" -maxdepth 1 -name 'libnanosvg-dev_*.deb' | head -n 1)
  [[ -n $deb ]] || die "no libnanosvg-dev .deb was downloaded"
  dpkg-deb -x "$deb" "$dl/root"
  local h
  h=$(find "$dl/root/usr/include" -name nanosvg.h | head -n 1)
  [[ -n $h ]] || die "libnanosvg-dev has no nanosvg.h"
  # Mirror Debian's own layout under /usr/local/include, so that the game's include
  # line is the same whichever way the headers arrived.
  local rel=${h#"$dl/root/usr/include/"}
  local dest
  dest=$PREFIX/include/$(dirname "$rel")
  mkdir -p "$dest"
  install -m 644 "$(dirname "$h")/nanosvg.h" "$(dirname "$h")/nanosvgrast.h" "$dest/"
  if [[ -f $dl/root/usr/share/doc/libnanosvg-dev/copyright ]]; then
    mkdir -p "$PREFIX/share/doc/nanosvg"
    install -m 644 "$dl/root/usr/share/doc/libnanosvg-dev/copyright" "$PREFIX/share/doc/nanosvg/"
  fi
  rm -rf "$dl"
  have_nanosvg || die "NanoSVG headers were copied but are not found"
}

# ---------------------------------------------------------------------------------

main() {
  if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    non_debian
    return 0
  fi

  local missing need_sdl=0 need_svg=0
  mapfile -t missing < <(missing_debs "${BASE_PKGS[@]}")
  have_sdl3 || need_sdl=1
  have_nanosvg || need_svg=1
  if [[ ${#missing[@]} -eq 0 && $need_sdl -eq 0 && $need_svg -eq 0 ]]; then
    return 0
  fi

  if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null 2>&1; then
      say "root rights needed to install; running under sudo"
      exec sudo env DEBIAN_FRONTEND=noninteractive KD_BOOTSTRAP_DIR="$STATE_DIR" \
        KD_NEXT_SUITE="$NEXT_SUITE" bash "$0" "$@"
    fi
    [[ ${#missing[@]} -gt 0 ]] && say "missing packages; as root run: apt-get install ${missing[*]}"
    [[ $need_sdl -eq 1 ]] && say "missing SDL3 >= $SDL_MIN (libsdl3-dev); as root, this script builds it"
    [[ $need_svg -eq 1 ]] && say "missing NanoSVG (libnanosvg-dev); as root, this script installs it"
    exit 1
  fi

  export DEBIAN_FRONTEND=noninteractive
  mkdir -p "$STATE_DIR/log"
  LOG_DIR=$STATE_DIR/log

  # One bootstrap at a time (play.sh and test.sh may start together); look again once
  # the lock is ours, since the other one may have done the work.
  exec 9>"$STATE_DIR/lock"
  flock 9
  mapfile -t missing < <(missing_debs "${BASE_PKGS[@]}")
  need_sdl=0; need_svg=0
  have_sdl3 || need_sdl=1
  have_nanosvg || need_svg=1
  if [[ ${#missing[@]} -eq 0 && $need_sdl -eq 0 && $need_svg -eq 0 ]]; then
    return 0
  fi

  say "updating apt package lists"
  apt_update

  local build_sdl=0 fetch_svg=0 v
  if [[ $need_sdl -eq 1 ]]; then
    v=$(apt_candidate libsdl3-dev)
    if [[ -n $v ]] && dpkg --compare-versions "$v" ge "$SDL_MIN"; then
      missing+=(libsdl3-dev)
    else
      build_sdl=1
      mapfile -t -O "${#missing[@]}" missing < <(missing_debs "${SDL_BUILD_PKGS[@]}")
    fi
  fi
  if [[ $need_svg -eq 1 ]]; then
    if [[ -n $(apt_candidate libnanosvg-dev) ]]; then missing+=(libnanosvg-dev); else fetch_svg=1; fi
  fi

  if [[ ${#missing[@]} -gt 0 ]]; then
    mapfile -t missing < <(filter_known "${missing[@]}")
  fi
  if [[ ${#missing[@]} -gt 0 ]]; then
    say "installing ${#missing[@]} packages: ${missing[*]}"
    quiet apt-install "${APT_INSTALL[@]}" "${missing[@]}" ||
      die "apt-get install failed (see $LOG_DIR/apt-install.log)"
  fi

  # Taking packages from the next Debian release only makes sense on Debian itself.
  if [[ $build_sdl -eq 1 || $fetch_svg -eq 1 ]]; then
    local os_id=""
    [[ -r /etc/os-release ]] && os_id=$(. /etc/os-release && printf '%s' "${ID:-}")
    if [[ $os_id != debian ]]; then
      [[ $build_sdl -eq 1 ]] && say "SDL3 >= $SDL_MIN is not in your apt sources: install SDL3 3.2+ (e.g. built from source into $PREFIX)"
      [[ $fetch_svg -eq 1 ]] && say "NanoSVG is not in your apt sources: put nanosvg.h and nanosvgrast.h into $PREFIX/include/nanosvg/"
      die "cannot provide SDL3/NanoSVG automatically on '$os_id'"
    fi
  fi

  if [[ $build_sdl -eq 1 ]]; then build_sdl3; fi
  if [[ $fetch_svg -eq 1 ]]; then install_nanosvg_headers; fi

  have_sdl3 || die "SDL3 >= $SDL_MIN is still missing"
  have_nanosvg || die "NanoSVG is still missing"
  local still
  mapfile -t still < <(missing_debs "${BASE_PKGS[@]}")
  [[ ${#still[@]} -eq 0 ]] || say "warning: still not installed: ${still[*]}"
  say "done"
}

main "$@"
