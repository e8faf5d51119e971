#!/usr/bin/env python3
"""Prints the GoogleTest filter that leaves out the suites which start the
game's own program (the `process` label in CMakeLists.txt), so that a
script can run kd_tests directly with the same set of tests the sanitizer
preset runs.  Usage: kd_unit_filter.py [CMakeLists.txt] [--extra PATTERN...]
"""
import re
import sys


def process_patterns(cmakelists):
    text = open(cmakelists, encoding="utf-8").read()
    pats = []
    m = re.search(r"set\(KD_PROCESS_SUITES(.*?)\)", text, re.S)
    if m:
        pats += [s + ".*" for s in m.group(1).split()]
    for m in re.finditer(r"list\(APPEND KD_PROCESS_SUITES(.*?)\)", text, re.S):
        pats += m.group(1).split()
    return pats


def unit_filter(cmakelists, extra=()):
    return "-" + ":".join(process_patterns(cmakelists) + list(extra))


if __name__ == "__main__":
    args = sys.argv[1:]
    extra = []
    if "--extra" in args:
        i = args.index("--extra")
        extra = args[i + 1:]
        args = args[:i]
    print(unit_filter(args[0] if args else "CMakeLists.txt", extra))
