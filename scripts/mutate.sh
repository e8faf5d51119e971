#!/usr/bin/env bash
# Makes small deliberate faults one at a time in a scratch copy of the
# rules, skills, story and persist folders and reports how many the
# self-test and the unit tests catch (see scripts/mutate.py). Not part of
# scripts/test.sh: a sample of 100 faults takes the better part of an hour.
#
#   scripts/mutate.sh [--seed N] [--count N] [--only ID ...] [--resume] [--list]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
exec python3 scripts/mutate.py "$@"
