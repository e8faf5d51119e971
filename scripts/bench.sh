#!/usr/bin/env bash
# Builds and runs the benchmarks (figures only; nothing here fails on a time).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kd_bench
exec build/kd_bench --benchmark_min_time=0.2 "$@"
