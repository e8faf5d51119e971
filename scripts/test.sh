#!/usr/bin/env bash
# Builds the game and runs every test: the self-test, the unit tests and the
# tests that run the game's program (window, screenshots, command lines) in
# the release build; the self-test and the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer; and the save reader's fuzz
# test (Clang's libFuzzer, a fixed number of inputs) under both. CTest runs
# as many tests at once as the machine has cores.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default -j "$jobs"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$jobs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz -j "$jobs"
