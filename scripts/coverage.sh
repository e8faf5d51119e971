#!/usr/bin/env bash
# Measures which lines and branches of the game the self-test and the unit
# tests run: builds the game with gcov's counters in its own folder
# (build-cov), runs `ettermark --selftest` and kd_tests (without the suites
# that start the game's program, as the sanitizer preset does; --all runs
# those too), then reports line and branch coverage for every folder of
# src/game, and for every module of rules, skills, story and persist.
# Not part of scripts/test.sh: it takes several minutes.
#
#   scripts/coverage.sh [--all] [--no-build] [--jobs N]
#
# Writes build-cov/coverage/summary.txt (the table printed at the end),
# uncovered.txt (every line of rules, skills, story and persist no test runs)
# and coverage.json (gcovr's own record, for other scripts).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-cov
out=$build/coverage
jobs=2
all=0
rebuild=1
while [[ $# -gt 0 ]]; do
  case $1 in
    --all) all=1 ;;
    --no-build) rebuild=0 ;;
    --jobs) jobs=$2; shift ;;
    *) echo "usage: $0 [--all] [--no-build] [--jobs N]" >&2; exit 2 ;;
  esac
  shift
done

scripts/bootstrap.sh
# gcov comes with GCC; the report is gcovr's, from the distribution.
if ! command -v gcovr >/dev/null 2>&1; then
  if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
    echo "coverage: installing gcovr" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
      -o DPkg::Lock::Timeout=900 gcovr >/dev/null
  else
    echo "coverage: gcovr is missing; as root run: apt-get install gcovr" >&2
    exit 1
  fi
fi

t0=$(date +%s)
if [[ $rebuild -eq 1 ]]; then
  # -O0 keeps every line its own, so a count belongs to the line it names.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O0 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g" \
    -DCMAKE_C_FLAGS="--coverage" -DCMAKE_CXX_FLAGS="--coverage" \
    -DCMAKE_EXE_LINKER_FLAGS="--coverage" -DKD_BENCH=OFF >/dev/null
  nice -n 10 cmake --build "$build" -j "$jobs" --target ettermark kd_tests
fi
t1=$(date +%s)

# Counters from an earlier run would add to this one's.
find "$build" -name '*.gcda' -delete
mkdir -p "$out"
status=0
echo "coverage: running the self-test" >&2
(cd "$build" && nice -n 10 ./ettermark --selftest >"$out/selftest.log" 2>&1) || status=1
grep -q "SELFTEST PASSED" "$out/selftest.log" || { echo "coverage: the self-test failed" >&2; status=1; }
echo "coverage: running the unit tests" >&2
filter=$(python3 scripts/kd_unit_filter.py CMakeLists.txt)
[[ $all -eq 1 ]] && filter='*'
(cd "$build" && nice -n 10 ./kd_tests --gtest_filter="$filter" >"$out/unit.log" 2>&1) ||
  { echo "coverage: some unit tests failed (see $out/unit.log)" >&2; status=1; }
t2=$(date +%s)

echo "coverage: reading the counters" >&2
nice -n 10 gcovr --root "$root" --object-directory "$build" \
  --filter "$root/src/game/" --exclude-directories ".*/CMakeFiles/[0-9.]+" --exclude-throw-branches --exclude-unreachable-branches \
  -j "$jobs" --json "$out/coverage.json" "$build"
python3 scripts/coverage_report.py "$out/coverage.json" "$out"
t3=$(date +%s)
echo "coverage: build $((t1 - t0)) s, tests $((t2 - t1)) s, report $((t3 - t2)) s" | tee -a "$out/summary.txt"
exit "$status"
