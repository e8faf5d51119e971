#!/usr/bin/env python3
"""Turns gcovr's JSON record into the coverage table: line and branch
coverage for every folder of src/game, and for every module (a .cpp file)
of rules, skills, story and persist, with the lines no test runs listed in
uncovered.txt.  Usage: coverage_report.py coverage.json OUTDIR
"""
import json
import os
import sys
from collections import defaultdict

MODULE_FOLDERS = ("rules", "skills", "story", "persist")
FOLDERS = ("core", "content", "rules", "skills", "story", "persist",
           "present", "app", "verify")


def tally(files):
    """Per file: [lines, lines run, branches, branches taken, uncovered lines]."""
    per = {}
    for f in files:
        name = f["file"]
        if not name.startswith("src/game/"):
            continue
        lines = run = br = taken = 0
        missed = []
        for ln in f["lines"]:
            if ln.get("gcovr/noncode"):
                continue
            lines += 1
            if ln["count"] > 0:
                run += 1
            else:
                missed.append(ln["line_number"])
            for b in ln.get("branches", []):
                br += 1
                if b["count"] > 0:
                    taken += 1
        per[name] = [lines, run, br, taken, missed]
    return per


def pct(a, b):
    return 100.0 * a / b if b else 100.0


def row(label, t):
    return "%-34s %6d %6d %6.1f%% %7d %7d %6.1f%%" % (
        label, t[0], t[1], pct(t[1], t[0]), t[2], t[3], pct(t[3], t[2]))


def main():
    src, outdir = sys.argv[1], sys.argv[2]
    data = json.load(open(src, encoding="utf-8"))
    per = tally(data["files"])
    header = "%-34s %6s %6s %7s %7s %7s %7s" % (
        "", "lines", "run", "line%", "branch", "taken", "branch%")
    out = ["Coverage of src/game by the self-test and the unit tests", "", header]
    folder_tot = defaultdict(lambda: [0, 0, 0, 0])
    for name, t in per.items():
        folder = name.split("/")[2]
        for i in range(4):
            folder_tot[folder][i] += t[i]
    for folder in FOLDERS:
        if folder in folder_tot:
            out.append(row(folder + "/", folder_tot[folder]))
    total = [sum(folder_tot[f][i] for f in folder_tot) for i in range(4)]
    out.append(row("all of src/game", total))
    below = []
    for folder in MODULE_FOLDERS:
        out += ["", header.replace(" " * 34, ("modules of " + folder).ljust(34), 1)]
        for name in sorted(per):
            if name.split("/")[2] != folder or not name.endswith(".cpp"):
                continue
            t = per[name]
            mark = ""
            if pct(t[1], t[0]) < 90.0:
                mark = "  < 90%"
                below.append(name)
            out.append(row(os.path.basename(name), t) + mark)
    out += ["", "modules of rules, skills, story and persist below 90%% of lines: %s"
            % (", ".join(os.path.basename(b) for b in below) or "none")]
    text = "\n".join(out) + "\n"
    open(os.path.join(outdir, "summary.txt"), "w", encoding="utf-8").write(text)
    sys.stdout.write(text)

    # Every line no test runs, grouped in runs of neighbours, with the text
    # of its first line, so a reader can judge each without opening a file.
    unc = []
    for name in sorted(per):
        if name.split("/")[2] not in MODULE_FOLDERS:
            continue
        missed = per[name][4]
        if not missed:
            continue
        try:
            src_lines = open(name, encoding="utf-8").read().split("\n")
        except OSError:
            src_lines = []
        groups = []
        for n in missed:
            if groups and n - groups[-1][-1] <= 2:
                groups[-1].append(n)
            else:
                groups.append([n])
        for g in groups:
            first = src_lines[g[0] - 1].strip() if g[0] <= len(src_lines) else ""
            span = "%d" % g[0] if len(g) == 1 else "%d-%d" % (g[0], g[-1])
            unc.append("%s:%s  %s" % (name, span, first[:100]))
    open(os.path.join(outdir, "uncovered.txt"), "w", encoding="utf-8").write(
        "\n".join(unc) + "\n")


if __name__ == "__main__":
    main()
