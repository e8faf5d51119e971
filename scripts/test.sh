#!/usr/bin/env bash
# Builds the game and runs every test: the self-test, the unit tests, both
# again under AddressSanitizer and UndefinedBehaviorSanitizer, and the save
# reader's fuzz test (Clang's libFuzzer, a fixed number of inputs) under both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz
