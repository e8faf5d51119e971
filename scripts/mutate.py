#!/usr/bin/env python3
"""Measures how many small deliberate faults in the game's rules the tests
catch.

It copies the repository into a scratch folder (build-mut/tree), builds it
there once (build-mut/build), and then, one fault at a time, changes one
spot in a module of src/game/{rules,skills,story,persist}: flips a
comparison, drops a `+ 1` or `- 1`, swaps `&&` and `||`, negates a
condition, flips a returned truth, or returns at the top of a function.
Ninja rebuilds the one object and relinks; the self-test runs first and, if
it still passes, the unit tests (kd_tests without the suites that start the
game's program, stopping at the first failure).  A fault is caught when a
run fails, crashes or overruns its time limit; it survives when both pass.
A fault that does not compile is left out of the count.

The sample is drawn from a seed, spread over the four folders, so two runs
with the same seed and the same sources try the same faults.  Results go to
build-mut/results-SEED.jsonl as they come (a run stopped half-way goes on
where it stopped with --resume) and the report to build-mut/report-SEED.txt.

  scripts/mutate.py [--seed N] [--count N] [--only ID ...] [--resume] [--list]
"""
import argparse
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from kd_unit_filter import unit_filter  # noqa: E402

FOLDERS = ("rules", "skills", "story", "persist")
# Suites that test the script compiler, the fonts and the art: they never
# call into the four folders, so a fault there cannot show in them.
NEVER_REACH = ["TalkFiles.*", "Video.*", "VideoFonts.*", "BothFonts/*", "Looks.*",
               "SpriteRaster.*", "SpriteRegistry.*", "SpriteTextures.*",
               "PaintedPictures.*", "Text.*"]

REL = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
RE_REL = re.compile(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)")
RE_STEP = re.compile(r"\s[+-] 1(?![\w.])")
RE_LOGIC = re.compile(r"(?<=\s)(&&|\|\|)(?=\s)")
RE_COND = re.compile(r"\b(if|while) \(")
RE_RETBOOL = re.compile(r"\breturn (true|false);")
RE_FUNC = re.compile(r"^(?:static\s+)?(?:inline\s+)?(void|bool|int)\s+\w+\s*\(")


def blank_strings(line):
    """The line with the inside of string and character literals and any
    trailing comment blanked, so operators inside texts are never changed."""
    out = []
    i = 0
    quote = None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\" and i + 1 < len(line):
                out.append("__")
                i += 2
                continue
            out.append(c if c == quote else "_")
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            out.append(c)
        elif line.startswith("//", i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)


def matching_paren(text, open_at):
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1


def candidates_in(path, rel):
    """Every fault the operators can make in one source file, in order."""
    lines = open(path, encoding="utf-8").read().split("\n")
    found = []
    in_block = False
    func = None  # return type of a function whose opening brace is still to come

    def add(n, col, op, old, new):
        found.append({"file": rel, "line": n + 1, "col": col, "op": op,
                      "old": old, "new": new})

    for n, raw in enumerate(lines):
        s = raw.strip()
        if in_block:
            if "*/" in s:
                in_block = False
            continue
        if s.startswith("/*"):
            in_block = "*/" not in s
            continue
        if not s or s.startswith("//") or s.startswith("#") or s.startswith("*"):
            continue
        code = blank_strings(raw)

        m = RE_FUNC.match(raw)
        if m and not code.rstrip().endswith(";"):
            func = m.group(1)
        if func and code.rstrip().endswith("{"):
            early = {"void": "return;", "bool": "return false;", "int": "return 0;"}[func]
            at = code.rstrip().rfind("{")
            add(n, at, "return-early", "{", "{ " + early)
            func = None
        elif func and code.rstrip().endswith(";"):
            func = None

        for m in RE_REL.finditer(code):
            add(n, m.start(), "comparison", m.group(1), REL[m.group(1)])
        for m in RE_STEP.finditer(code):
            add(n, m.start(), "drop-step", m.group(0), "")
        for m in RE_LOGIC.finditer(code):
            add(n, m.start(), "and-or", m.group(1), "||" if m.group(1) == "&&" else "&&")
        for m in RE_COND.finditer(code):
            open_at = m.end() - 1
            close = matching_paren(code, open_at)
            if close < 0:
                continue
            inner = raw[open_at + 1:close]
            add(n, open_at, "negate", "(" + inner + ")", "(!(" + inner + "))")
        for m in RE_RETBOOL.finditer(code):
            flip = "false" if m.group(1) == "true" else "true"
            add(n, m.start(), "flip-return", m.group(0), "return %s;" % flip)
    return found


def mutant_id(c):
    return "%s:%d:%d:%s" % (c["file"], c["line"], c["col"], c["op"])


def all_candidates(tree):
    cands = []
    for folder in FOLDERS:
        d = os.path.join(tree, "src/game", folder)
        for name in sorted(os.listdir(d)):
            # Data tables are writing, not rules.
            if not name.endswith(".cpp") or name.endswith("_data.cpp"):
                continue
            rel = "src/game/%s/%s" % (folder, name)
            cands += candidates_in(os.path.join(tree, rel), rel)
    return cands


def draw_sample(cands, count, seed):
    """A seeded sample spread over the folders: each folder gets a share in
    proportion to its faults, but never less than an eighth of the sample."""
    rng = random.Random(seed)
    by_folder = defaultdict(list)
    for c in cands:
        by_folder[c["file"].split("/")[2]].append(c)
    total = len(cands)
    quota = {f: max(count // 8, round(count * len(by_folder[f]) / total)) for f in FOLDERS}
    while sum(quota.values()) > count:
        quota[max(quota, key=lambda f: quota[f])] -= 1
    while sum(quota.values()) < count:
        quota[max(FOLDERS, key=lambda f: len(by_folder[f]) - quota[f])] += 1
    sample = []
    for f in FOLDERS:
        pool = sorted(by_folder[f], key=mutant_id)
        sample += rng.sample(pool, min(quota[f], len(pool)))
    return sorted(sample, key=lambda c: (c["file"], c["line"], c["col"], c["op"]))


def spread_order(sample):
    """The sample reordered to take the folders in turn (each folder's faults
    still file by file), so a run stopped early has tried every folder."""
    by_folder = defaultdict(list)
    for c in sample:
        by_folder[c["file"].split("/")[2]].append(c)
    out = []
    while any(by_folder.values()):
        for f in FOLDERS:
            if by_folder[f]:
                out.append(by_folder[f].pop(0))
    return out


def apply(text, c):
    lines = text.split("\n")
    ln = lines[c["line"] - 1]
    at = ln.find(c["old"], c["col"])
    if at != c["col"] and c["op"] != "negate":
        raise ValueError("mutant %s does not match its line" % mutant_id(c))
    if c["op"] == "negate":
        at = c["col"]
        assert ln[at:at + len(c["old"])] == c["old"], mutant_id(c)
    lines[c["line"] - 1] = ln[:at] + c["new"] + ln[at + len(c["old"]):]
    return "\n".join(lines)


def sync_tree(tree, keep_tests=False):
    """Copies every file git knows (and new ones not ignored) into the
    scratch tree, touching only those that differ, so ninja rebuilds only
    what changed since the last run. With keep_tests the tests stay as the
    scratch tree has them (a run resumed with the tests it began with)."""
    names = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=ROOT,
                           check=True, capture_output=True, text=True).stdout.split("\n")
    for name in names:
        if not name or (keep_tests and name.startswith("tests/")):
            continue
        src = os.path.join(ROOT, name)
        dst = os.path.join(tree, name)
        if not os.path.isfile(src):
            continue
        data = open(src, "rb").read()
        if os.path.isfile(dst) and open(dst, "rb").read() == data:
            continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        open(dst, "wb").write(data)
        shutil.copymode(src, dst)


LIVE = set()  # process groups started and not yet ended


def stop(signum, frame):
    """Ends the run's own processes and leaves through the clean-up that puts
    the changed file back."""
    for pid in list(LIVE):
        try:
            os.killpg(pid, signal.SIGKILL)
        except OSError:
            pass
    sys.exit(1)


def run(cmd, timeout, cwd=None, env=None):
    """Runs a command in its own process group; returns (status, seconds,
    output tail).  Status is 'ok', 'fail' or 'timeout'."""
    t0 = time.time()
    p = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, start_new_session=True)
    LIVE.add(p.pid)
    try:
        out, _ = p.communicate(timeout=timeout)
        status = "ok" if p.returncode == 0 else "fail"
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        status = "timeout"
    LIVE.discard(p.pid)
    return status, time.time() - t0, out.decode("utf-8", "replace")[-3000:]


class Runner:
    def __init__(self, args):
        self.args = args
        self.scratch = os.path.abspath(args.scratch)
        self.tree = os.path.join(self.scratch, "tree")
        self.build = os.path.join(self.scratch, "build")
        self.filter = unit_filter(os.path.join(ROOT, "CMakeLists.txt"), NEVER_REACH)
        self.env = dict(os.environ)
        self.env.setdefault("SDL_VIDEO_DRIVER", "offscreen")
        self.env.setdefault("SDL_AUDIO_DRIVER", "dummy")

    def nice(self, cmd):
        return ["nice", "-n", str(self.args.nice)] + cmd

    def configure(self):
        os.makedirs(self.tree, exist_ok=True)
        sync_tree(self.tree, self.args.keep_tests)
        if not os.path.exists(os.path.join(self.build, "build.ninja")):
            cmd = ["cmake", "-S", self.tree, "-B", self.build, "-G", "Ninja",
                   "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_FLAGS_RELEASE=-O1",
                   "-DCMAKE_C_FLAGS_RELEASE=-O1", "-DKD_BENCH=OFF"]
            if shutil.which("ccache"):
                cmd += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache",
                        "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)

    def make(self, timeout=3600):
        return run(self.nice(["ninja", "-C", self.build, "-j", str(self.args.jobs),
                              "ettermark", "kd_tests"]), timeout)

    def test(self, t_self, t_unit):
        """('selftest'|'unit'|None, how, seconds)."""
        with tempfile.TemporaryDirectory(prefix="kd_mut_") as cwd:
            st, s1, out = run(self.nice([os.path.join(self.build, "ettermark"), "--selftest"]),
                              t_self, cwd=cwd, env=self.env)
            if st == "ok" and "SELFTEST PASSED" not in out:
                st = "fail"
            if st != "ok":
                return "selftest", st, s1, out
            st, s2, out = self.unit(t_unit, cwd)
            if st != "ok":
                return "unit", st, s1 + s2, out
            return None, "survived", s1 + s2, out


    def unit(self, timeout, cwd):
        """Runs kd_tests in as many shards at once as --unit-shards says,
        each stopping at its first failure; the first shard to fail (or to
        overrun) stops the others."""
        t0 = time.time()
        procs = []
        for i in range(self.args.unit_shards):
            env = dict(self.env, GTEST_TOTAL_SHARDS=str(self.args.unit_shards),
                       GTEST_SHARD_INDEX=str(i))
            procs.append(subprocess.Popen(
                self.nice([os.path.join(self.build, "kd_tests"), "--gtest_filter=" + self.filter,
                           "--gtest_fail_fast", "--gtest_brief=1"]),
                cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                start_new_session=True))
            LIVE.add(procs[-1].pid)
        outs = {}
        status = "ok"
        # A reader per shard: a pipe left unread could stop a shard that
        # writes a lot.
        def drain(p):
            outs[p.pid] = p.stdout.read()

        readers = [threading.Thread(target=drain, args=(p,), daemon=True) for p in procs]
        for t in readers:
            t.start()
        live = list(procs)
        while live and status == "ok":
            for p in list(live):
                rc = p.poll()
                if rc is None:
                    continue
                live.remove(p)
                if rc != 0:
                    status = "fail"
            if time.time() - t0 > timeout:
                status = "timeout"
            if live and status == "ok":
                time.sleep(0.2)
        for p in live:
            os.killpg(p.pid, signal.SIGKILL)
        for p in procs:
            p.wait()
        for t in readers:
            t.join()
        for p in procs:
            LIVE.discard(p.pid)
        out = b"".join(outs.get(p.pid, b"") for p in procs)
        return status, time.time() - t0, out.decode("utf-8", "replace")[-3000:]


def report(results, path, seed, extra):
    counted = [r for r in results if r["result"] != "no-build"]
    caught = [r for r in counted if r["result"] == "caught"]
    lines = ["Mutation run, seed %d: %d faults tried, %d did not compile (left out)"
             % (seed, len(results), len(results) - len(counted)),
             "caught %d of %d: %.1f%%" % (len(caught), len(counted),
                                         100.0 * len(caught) / max(1, len(counted)))]
    lines += extra
    for key, label in (("folder", "by folder"), ("op", "by kind of fault")):
        lines += ["", label + ":"]
        groups = defaultdict(lambda: [0, 0])
        for r in counted:
            k = r["file"].split("/")[2] if key == "folder" else r["op"]
            groups[k][1] += 1
            groups[k][0] += r["result"] == "caught"
        for k in sorted(groups):
            c, t = groups[k]
            lines.append("  %-14s %3d of %3d caught (%.0f%%)" % (k, c, t, 100.0 * c / t))
    by = defaultdict(int)
    for r in caught:
        by["%s (%s)" % (r["by"], r["how"])] += 1
    lines += ["", "caught by:"] + ["  %-22s %d" % (k, v) for k, v in sorted(by.items())]
    lines += ["", "survivors:"]
    for r in counted:
        if r["result"] == "survived":
            lines.append("  %s:%d  [%s]  %s  ->  %s" % (r["file"], r["line"], r["op"],
                                                      r["old"].strip(), r["new"].strip() or "(nothing)"))
    text = "\n".join(lines) + "\n"
    open(path, "w", encoding="utf-8").write(text)
    return text


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--only", nargs="*", help="mutant ids (file:line:col:op) to run instead of a sample")
    ap.add_argument("--resume", action="store_true", help="keep earlier results of this seed")
    ap.add_argument("--list", action="store_true", help="print the sample and stop")
    ap.add_argument("--scratch", default=os.path.join(ROOT, "build-mut"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--nice", type=int, default=10)
    ap.add_argument("--spread", action="store_true",
                    help="take the folders in turn, so a run stopped early has tried each")
    ap.add_argument("--stop-after", type=float, default=0,
                    help="start no new fault after this many seconds; report what was done")
    ap.add_argument("--keep-tests", action="store_true",
                    help="leave the scratch copy's tests as they are (resuming a run)")
    ap.add_argument("--no-baseline", action="store_true",
                    help="skip running the tests on the unchanged copy (resuming a run)")
    ap.add_argument("--unit-shards", type=int, default=2,
                    help="kd_tests processes run at once for each fault (at most the cores)")
    args = ap.parse_args()

    signal.signal(signal.SIGTERM, stop)
    r = Runner(args)
    t_start = time.time()
    r.configure()
    cands = all_candidates(r.tree)
    if args.only:
        want = set(args.only)
        sample = [c for c in cands if mutant_id(c) in want]
        missing = want - {mutant_id(c) for c in sample}
        if missing:
            sys.exit("unknown mutants: " + " ".join(sorted(missing)))
    else:
        sample = draw_sample(cands, args.count, args.seed)
    if args.spread:
        sample = spread_order(sample)
    per_folder = defaultdict(int)
    for c in cands:
        per_folder[c["file"].split("/")[2]] += 1
    print("mutate: %d possible faults (%s); trying %d" % (
        len(cands), ", ".join("%s %d" % (f, per_folder[f]) for f in FOLDERS), len(sample)),
        flush=True)
    if args.list:
        for c in sample:
            print(mutant_id(c), c["old"].strip(), "->", c["new"].strip())
        return

    st, secs, out = r.make()
    if st != "ok":
        sys.exit("mutate: the unchanged copy does not build:\n" + out)
    t_build = time.time() - t_start
    t_tests = 0.0
    if not args.no_baseline:
        by, how, t_tests, out = r.test(600, 3600)
        if by:
            sys.exit("mutate: the tests fail on the unchanged copy (%s, %s):\n%s" % (by, how, out))
    print("mutate: unchanged copy built (%.0f s) and passes (%.0f s)" % (t_build, t_tests),
          flush=True)
    t_self = 60.0
    t_unit = max(300.0, 3.0 * t_tests)

    results_path = os.path.join(r.scratch, "results-%d.jsonl" % args.seed)
    if args.only:
        results_path = os.path.join(r.scratch, "results-only.jsonl")
    done = {}
    if args.resume and os.path.exists(results_path):
        for ln in open(results_path, encoding="utf-8"):
            rec = json.loads(ln)
            done[rec["id"]] = rec
    else:
        open(results_path, "w").close()

    originals = {}
    results = []
    t_runs = time.time()
    try:
        for i, c in enumerate(sample):
            mid = mutant_id(c)
            if args.stop_after and time.time() - t_start > args.stop_after and mid not in done:
                print("mutate: time is up after %d faults" % len(results), flush=True)
                break
            if mid in done:
                results.append(done[mid])
                continue
            path = os.path.join(r.tree, c["file"])
            if c["file"] not in originals:
                # Put back the file of the previous fault before the next.
                for f, text in originals.items():
                    open(os.path.join(r.tree, f), "w", encoding="utf-8").write(text)
                originals = {c["file"]: open(path, encoding="utf-8").read()}
            open(path, "w", encoding="utf-8").write(apply(originals[c["file"]], c))
            t0 = time.time()
            st, _, out = r.make(timeout=900)
            rec = dict(c, id=mid)
            if st != "ok":
                rec.update(result="no-build", by="", how="")
            else:
                by, how, secs, out = r.test(t_self, t_unit)
                rec.update(result="caught" if by else "survived", by=by or "", how=how)
            rec["seconds"] = round(time.time() - t0, 1)
            results.append(rec)
            with open(results_path, "a", encoding="utf-8") as f:
                f.write(json.dumps(rec) + "\n")
            print("mutate: %3d/%d %-9s %-8s %5.0f s  %s  %s -> %s" % (
                i + 1, len(sample), rec["result"], rec["by"], rec["seconds"], mid,
                c["old"].strip(), c["new"].strip() or "(nothing)"), flush=True)
    finally:
        for f, text in originals.items():
            open(os.path.join(r.tree, f), "w", encoding="utf-8").write(text)
    t_all = time.time() - t_start
    extra = ["time: %.0f s in all, %.0f s for the faults (%.1f s each); unchanged build %.0f s, "
             "tests on it %.0f s" % (t_all, time.time() - t_runs,
                                     (time.time() - t_runs) / max(1, len(results)), t_build, t_tests),
             "unit tests run: kd_tests --gtest_filter=" + r.filter]
    name = "report-only.txt" if args.only else "report-%d.txt" % args.seed
    sys.stdout.write(report(results, os.path.join(r.scratch, name), args.seed, extra))


if __name__ == "__main__":
    main()
