#!/usr/bin/env python3
"""Measures the installer under Wine and the packer, round by round; bench/run.sh builds the
programs and starts it. Never part of the test suite: it measures, it does not pass or fail.

    bench/run.sh [--rounds N] [--quick] [--only GROUP,...] [--max-load L] [--out FILE] ...

Every figure is a whole process, except the installer's click to exit (from the Install click to
the end of its process) and the plain copy's own time (from opening the archive to closing its
last file: bench/baseline). In each round every contender of a payload runs once, after an
unmeasured run of its own, in an order that turns round by round:
  install   the pinned Setup.exe that make-distribution makes, the generic Setup.exe beside a hard
            link of the same archive, and the plain copy of that archive, on one entry of 1.5 GiB,
            2,000 entries of 256 KiB, 20,000 of 16 KiB and a real tree (Python's standard library,
            or --tree); every installed tree is compared with its source
  startup   both Setup.exe on archives of 1, 100,000 and 1,000,000 entries, to the window shown
            and closed at once, with their peak memory
  window    the floor program (bench/floor: one window of common controls v6) against Setup.exe
            with one entry, to the window shown
  pack      mkdat pack against tar cf of /usr/include (links resolved), the real tree and the
            install payloads
The 1-minute load average is read before and after each round and kept beside its figures; a
round during which it passed --max-load is run again, up to --extra-rounds more rounds. The
results go to one file (JSON lines, build/bench/results/ unless --out); bench/report.py turns
it into the tables of docs/benchmarks.md and docs/pin-benchmarks.md, printed and kept beside it
as a .md file. No document is written."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
GROUPS = ("install", "startup", "window", "pack")


def log(text):
    print("[bench %s] %s" % (time.strftime("%H:%M:%S"), text), file=sys.stderr, flush=True)


def load():
    return float(Path("/proc/loadavg").read_text().split()[0])


def win_path(path):
    return "Z:" + str(path).replace("/", "\\")


def key_values(text):
    out = {}
    for line in text.splitlines():
        if "=" in line:
            key, value = line.strip().split("=", 1)
            out[key] = value
    return out


class Bench:
    def __init__(self, args):
        self.args = args
        self.scratch = Path(args.scratch)
        self.win = Path(args.win)
        self.wine_run = self.win / "wine-run.sh"
        self.measure = self.win / "bench" / "bench_measure.exe"
        self.baseline = self.win / "bench" / "bench_baseline.exe"
        self.floor = self.win / "bench" / "bench_floor.exe"
        self.generic_setup = Path(args.setup) if args.setup else self.win / "Setup" / "Setup.exe"
        self.mkdat = Path(args.mkdat)
        self.samples = []
        self.rounds = []

    # --- running programs -------------------------------------------------------------
    def wine(self, *argv):
        done = subprocess.run([str(self.wine_run), *map(str, argv)], capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError("%s failed (exit %d): %s%s" % (
                " ".join(map(str, argv)), done.returncode, done.stdout, done.stderr))
        return key_values(done.stdout)

    def record(self, round_no, metric, value):
        self.samples.append({"kind": "sample", "round": round_no, "metric": metric,
                             "value": value})

    # --- payloads ---------------------------------------------------------------------
    def gen_tree(self, path, files, size, folders=0):
        argv = [sys.executable, str(HERE / "gen_tree.py"), str(path), "--files", str(files),
                "--size", str(size), "--folders", str(folders)]
        subprocess.run(argv, check=True)

    def copy_resolved(self, source, dest, skip=()):
        """The tree as tar reads it with its links resolved, so mkdat and tar pack the same."""
        dest.mkdir(parents=True)
        excludes = ["--exclude=./" + s for s in skip]
        reader = subprocess.Popen(["tar", "-C", str(source), "--dereference", *excludes, "-cf",
                                   "-", "."], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        subprocess.run(["tar", "-C", str(dest), "-xf", "-"], stdin=reader.stdout, check=True)
        reader.wait()

    def make_sources(self):
        a, src = self.args, self.scratch / "src"
        quick = a.quick
        big = (64 << 20) if quick else (1536 << 20)
        plan = {
            "big": lambda p: self.gen_tree(p, 1, big),
            "k256": lambda p: self.gen_tree(p, 200 if quick else 2000, 256 << 10, 20),
            "k16": lambda p: self.gen_tree(p, 2000 if quick else 20000, 16 << 10, 200),
            "tree": lambda p: self.copy_resolved(
                self.real_tree, p, () if a.tree else ("site-packages", "dist-packages")),
            # With the options resource that mkdat adds: 1, 100,000 and 1,000,000 entries.
            # (mkdat packs no folder without files, but one holding just the options file).
            "e1": lambda p: (p.mkdir(parents=True), (p / "options.setup.txt").write_bytes(
                b"name=Bench\r\ndir_install={cur}out\r\n")),
            "e100k": lambda p: self.gen_tree(p, (1000 if quick else 100000) - 1, 16, 100),
            "e1m": lambda p: self.gen_tree(p, (10000 if quick else 1000000) - 1, 16, 100),
            "include": lambda p: self.copy_resolved(Path("/usr/include"), p),
        }
        labels = {
            "big": "1 entry of %d MiB" % (big >> 20),
            "k256": "%d entries of 256 KiB" % (200 if quick else 2000),
            "k16": "%d entries of 16 KiB" % (2000 if quick else 20000),
            "tree": None,
            "e1": "1 entry",
            "e100k": "%d entries" % (1000 if quick else 100000),
            "e1m": "%d entries" % (10000 if quick else 1000000),
            "include": "/usr/include, links resolved",
        }
        wanted = set()
        if "install" in a.only:
            wanted |= {"big", "k256", "k16", "tree"}
        if "startup" in a.only:
            wanted |= {"e1", "e100k", "e1m"}
        if "window" in a.only:
            wanted |= {"e1"}
        if "pack" in a.only:
            wanted |= {"include", "tree", "k16", "k256", "big"}
        for name in sorted(wanted):
            log("making the source tree %s" % name)
            plan[name](src / name)
        count = sum(1 for p in (src / "tree").rglob("*") if p.is_file()) if "tree" in wanted else 0
        labels["tree"] = "%s (%d files)" % (self.tree_label, count)
        self.labels = {k: v for k, v in labels.items() if k in wanted}
        return wanted

    def make_distributions(self, names):
        """Each payload's distribution: make-distribution's pinned Setup.exe and its archive,
        and beside a hard link of that archive the generic Setup.exe."""
        for name in names:
            log("making the distribution of %s" % name)
            src = self.scratch / "src" / name
            pinned = self.scratch / "payload" / name / "pinned"
            generic = self.scratch / "payload" / name / "generic"
            subprocess.run([str(ROOT / "bin" / "make-distribution"), str(src), str(pinned),
                            "--name", "Bench", "--dir-install", "{cur}out", "--build-dir",
                            str(self.scratch / "dist-build")] +
                           (["--scramble"] if self.args.scramble else []),
                           check=True, stdout=subprocess.DEVNULL)
            generic.mkdir(parents=True)
            shutil.copy(self.generic_setup, generic / "Setup.exe")
            os.link(pinned / "Bench.dat", generic / "Bench.dat")

    # --- one measured run of each kind --------------------------------------------------
    def fresh(self, path):
        shutil.rmtree(path, ignore_errors=True)
        subprocess.run(["sync"], check=True)

    def same_tree(self, source, written, who):
        diff = subprocess.run(["diff", "-rq", "--exclude=options.setup.txt", str(source),
                               str(written)], capture_output=True, text=True)
        if diff.returncode != 0 or not (written / "options.setup.txt").is_file():
            raise RuntimeError("%s wrote a tree that differs from %s: %s" % (
                who, source, diff.stdout[:500]))

    def install_once(self, name, contender, out):
        folder = self.scratch / "payload" / name / contender
        if contender == "copy":
            return self.wine(self.measure, "run", win_path(self.baseline),
                             win_path(self.scratch / "payload" / name / "pinned" / "Bench.dat"),
                             win_path(out))
        return self.wine(self.measure, "install", win_path(folder / "Setup.exe"), "--folder",
                         win_path(out))

    def run_install(self, r, name, contender):
        out = self.scratch / "out" / (name + "-" + contender)
        self.fresh(out)
        self.install_once(name, contender, out)  # unmeasured: the page cache as for the next
        self.fresh(out)
        got = self.install_once(name, contender, out)
        self.same_tree(self.scratch / "src" / name, out, contender)
        shutil.rmtree(out)
        base = "install.%s.%s" % (name, contender)
        if contender == "copy":
            self.record(r, base + ".own", float(got["seconds"]))
        else:
            self.record(r, base + ".click", float(got["install_seconds"]))
            self.record(r, base + ".peak_mib", int(got["peak_working_set_bytes"]) / 1048576)
        self.record(r, base + ".process", float(got["process_seconds"]))

    def run_startup(self, r, name, contender, measured=True):
        if contender == "floor":
            got = self.wine(self.measure, "startup", win_path(self.floor), "--class",
                            "BenchFloorWindow")
        else:
            setup = self.scratch / "payload" / name / contender / "Setup.exe"
            got = self.wine(self.measure, "startup", win_path(setup))
        if measured:
            base = "startup.%s.%s" % (name, contender)
            self.record(r, base + ".window", float(got["startup_seconds"]))
            self.record(r, base + ".peak_mib", int(got["peak_working_set_bytes"]) / 1048576)

    def run_pack(self, r, name, contender):
        target = self.scratch / "pack" / ("t.dat" if contender == "mkdat" else "t.tar")
        src = self.scratch / "src" / name
        if contender == "mkdat":
            argv = [str(self.mkdat), "pack", str(src), "-o", str(target), "--name", "Bench",
                    "--dir-install", "{cur}out", "-q"]
        else:
            argv = ["tar", "cf", str(target), "-C", str(src), "."]
        # An unmeasured run first, as for the installs: the write-back of what ran before is
        # then this contender's own, the same for both.
        for _ in range(2):
            target.unlink(missing_ok=True)
            subprocess.run(["sync"], check=True)
            start = time.perf_counter()
            subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            seconds = time.perf_counter() - start
        self.record(r, "pack.%s.%s" % (name, contender), seconds)
        target.unlink()

    # --- rounds -----------------------------------------------------------------------
    @staticmethod
    def turned(items, r):
        # A group left out with --only has nothing to turn.
        k = r % len(items) if items else 0
        return items[k:] + items[:k]

    def one_round(self, r):
        only = self.args.only
        if "install" in only:
            for name in ("big", "k256", "k16", "tree"):
                for contender in self.turned(["generic", "pinned", "copy"], r):
                    self.run_install(r, name, contender)
        startups = []
        if "startup" in only:
            startups += [(n, c) for n in ("e1", "e100k", "e1m") for c in ("generic", "pinned")]
        if "window" in only:
            startups += [("e1", "floor")]
            if "startup" not in only:
                startups += [("e1", "generic"), ("e1", "pinned")]
        # Short and swayed by the load: several starts of each a round, after one unmeasured.
        for name, contender in startups:
            self.run_startup(r, name, contender, measured=False)
        for _ in range(self.args.starts):
            for name, contender in self.turned(startups, r):
                self.run_startup(r, name, contender)
        if "pack" in only:
            (self.scratch / "pack").mkdir(parents=True, exist_ok=True)
            for name in ("include", "tree", "k16", "k256", "big"):
                for contender in self.turned(["mkdat", "tar"], r):
                    self.run_pack(r, name, contender)

    def run(self):
        a = self.args
        # The system's Python (Debian's /usr/lib/python3.X: about 1,400 files) before any other
        # on the path, whose library may hold its own test suite.
        python = "/usr/bin/python3" if Path("/usr/bin/python3").exists() else sys.executable
        found = subprocess.run([python, "-c", "import sys, sysconfig; print(sysconfig.get_paths()"
                                "['stdlib']); print('python%d.%d library' % sys.version_info[:2])"],
                               capture_output=True, text=True, check=True).stdout.split("\n")
        self.real_tree = Path(a.tree) if a.tree else Path(found[0])
        self.tree_label = self.real_tree.name if a.tree else found[1]
        for part in ("src", "payload", "out", "pack"):
            shutil.rmtree(self.scratch / part, ignore_errors=True)
        self.make_sources()
        installed = set()
        if "install" in a.only:
            installed |= {"big", "k256", "k16", "tree"}
        if "startup" in a.only:
            installed |= {"e1", "e100k", "e1m"}
        if "window" in a.only:
            installed |= {"e1"}
        self.make_distributions(sorted(installed))
        facts = self.facts()
        planned, extra, r = a.rounds, 0, 0
        while r < planned:
            r += 1
            before = load()
            log("round %d of %d (load %.2f)" % (r, planned, before))
            self.one_round(r)
            after = load()
            high = max(before, after) > a.max_load
            self.rounds.append({"kind": "round", "round": r, "load_start": before,
                                "load_end": after, "high_load": high})
            if high and extra < a.extra_rounds:
                extra += 1
                planned += 1
                log("round %d ran at load %.2f-%.2f, above %.2f: one more round" % (
                    r, before, after, a.max_load))
        facts["load_end"] = " ".join(Path("/proc/loadavg").read_text().split()[:3])
        out = Path(a.out) if a.out else (self.scratch / "results" /
                                         time.strftime("%Y%m%d-%H%M%S.jsonl", time.gmtime()))
        out.parent.mkdir(parents=True, exist_ok=True)
        with open(out, "w", encoding="utf-8") as f:
            for item in [{"kind": "facts", **facts}] + self.rounds + self.samples:
                f.write(json.dumps(item, ensure_ascii=False) + "\n")
        log("results in %s" % out)
        report = subprocess.run([sys.executable, str(HERE / "report.py"), str(out)],
                                capture_output=True, text=True, check=True).stdout
        out.with_suffix(".md").write_text(report, encoding="utf-8")
        sys.stdout.write(report)
        log("report in %s" % out.with_suffix(".md"))
        if not a.keep:
            for part in ("src", "payload", "out", "pack"):
                shutil.rmtree(self.scratch / part, ignore_errors=True)

    def facts(self):
        def text(argv):
            return subprocess.run(argv, capture_output=True, text=True).stdout.strip()
        cpu = next((line.split(":", 1)[1].strip() for line in
                    Path("/proc/cpuinfo").read_text().splitlines()
                    if line.startswith("model name")), "?")
        dirty = subprocess.run(["git", "-C", str(ROOT), "diff", "--quiet", "HEAD", "--"]).returncode
        return {
            "command": self.args.command,
            "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
            "commit": text(["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"]) +
                      (" (with local changes)" if dirty else ""),
            "processors": os.cpu_count(), "usable_processors": len(os.sched_getaffinity(0)),
            "cpu": cpu, "kernel": os.uname().release, "wine": text(["wine", "--version"]),
            "rounds": self.args.rounds, "starts_per_round": self.args.starts,
            "max_load": self.args.max_load, "quick": self.args.quick,
            "scrambled": self.args.scramble, "setup": self.args.setup or "",
            "payloads": self.labels,
            "load_start": " ".join(Path("/proc/loadavg").read_text().split()[:3]),
        }


def main():
    parser = argparse.ArgumentParser(prog="bench/run.sh", description=__doc__.splitlines()[0],
                                     epilog=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, help="rounds (default 5; 2 with --quick)")
    parser.add_argument("--quick", action="store_true",
                        help="small payloads: a smoke run of the whole chain")
    parser.add_argument("--only", default=",".join(GROUPS),
                        help="the groups to measure, of %s (default all)" % ", ".join(GROUPS))
    parser.add_argument("--starts", type=int, default=5,
                        help="starts of each program per round in startup and window (default 5)")
    parser.add_argument("--max-load", type=float,
                        help="a round whose 1-minute load passes it is run again "
                             "(default: half the processors)")
    parser.add_argument("--extra-rounds", type=int,
                        help="at most this many rounds more for high load (default: --rounds)")
    parser.add_argument("--tree", help="the real tree (default: Python's standard library)")
    parser.add_argument("--setup", help="another generic Setup.exe to measure instead of this build's")
    parser.add_argument("--scramble", action="store_true", help="pack the payloads scrambled")
    parser.add_argument("--out", help="the results file (default build/bench/results/STAMP.jsonl)")
    parser.add_argument("--keep", action="store_true", help="keep the payloads afterwards")
    # Given by run.sh.
    parser.add_argument("--scratch", required=True, help=argparse.SUPPRESS)
    parser.add_argument("--win", required=True, help=argparse.SUPPRESS)
    parser.add_argument("--mkdat", required=True, help=argparse.SUPPRESS)
    parser.add_argument("--command", default="bench/run.sh", help=argparse.SUPPRESS)
    parser.add_argument("--check-arguments", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.only = [g for g in args.only.split(",") if g]
    unknown = set(args.only) - set(GROUPS)
    if unknown:
        parser.error("unknown group %s" % ", ".join(sorted(unknown)))
    args.rounds = args.rounds or (2 if args.quick else 5)
    args.extra_rounds = args.rounds if args.extra_rounds is None else args.extra_rounds
    args.max_load = args.max_load or len(os.sched_getaffinity(0)) / 2
    if args.check_arguments:
        return
    try:
        Bench(args).run()
    except (RuntimeError, subprocess.CalledProcessError) as error:
        log("FAILED: %s" % error)
        sys.exit(1)


if __name__ == "__main__":
    main()
