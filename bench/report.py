#!/usr/bin/env python3
"""The one writer of the benchmark's tables: reads a results file of bench/bench.py and prints
Markdown, the tables that docs/pin-benchmarks.md and docs/benchmarks.md hold, as they are.

    report.py RESULTS [--table pin|installer|all]

A ratio is the median, over the rounds, of the round's ratio (each side's median in that round:
both ran in the same round, interleaved), so that a load drifting over the run moves both sides.
Rounds whose load passed the run's limit are left out when at least three others remain; the
load column gives the range of the 1-minute load over the rounds that count."""
import argparse
import json
import statistics
import sys
from collections import defaultdict

# (table, payload, what, subject metric, reference metric or None, comparison, target)
ROWS = [
    ("pin", "big", "pinned / generic, whole process", "install.big.pinned.process",
     "install.big.generic.process", "<=", 1.05),
    ("pin", "k256", "pinned / generic, whole process", "install.k256.pinned.process",
     "install.k256.generic.process", "<=", 1.05),
    ("pin", "k16", "pinned / generic, whole process", "install.k16.pinned.process",
     "install.k16.generic.process", "<=", 1.03),
    ("pin", "tree", "pinned / generic, whole process", "install.tree.pinned.process",
     "install.tree.generic.process", None, None),
    ("pin", "e1m", "start-up: pinned / generic", "startup.e1m.pinned.window",
     "startup.e1m.generic.window", "<=", 1.10),
    ("pin", "big", "click to exit: pinned / the copy's own time", "install.big.pinned.click",
     "install.big.copy.own", "<=", 0.90),
    ("pin", "k16", "click to exit: pinned / the copy's own time", "install.k16.pinned.click",
     "install.k16.copy.own", "<=", 0.90),
    ("pin", "tree", "click to exit: pinned / the copy's own time", "install.tree.pinned.click",
     "install.tree.copy.own", "<=", 1.05),
    ("pin", "e100k", "start-up, pinned: this / 1 entry", "startup.e100k.pinned.window",
     "startup.e1.pinned.window", "<=", 1.10),
    ("pin", "big", "peak memory, pinned (MiB)", "install.big.pinned.peak_mib", None, "<", 32),
    ("pin", "e1m", "peak memory of the start-up: pinned / generic", "startup.e1m.pinned.peak_mib",
     "startup.e1m.generic.peak_mib", "<=", 1.10),
    ("pin", "e1", "start to window: pinned Setup.exe / floor program", "startup.e1.pinned.window",
     "startup.e1.floor.window", "<=", 1.05),
    ("installer", "big", "click to exit: generic / the copy's own time", "install.big.generic.click",
     "install.big.copy.own", None, None),
    ("installer", "k256", "click to exit: generic / the copy's own time",
     "install.k256.generic.click", "install.k256.copy.own", None, None),
    ("installer", "k16", "click to exit: generic / the copy's own time", "install.k16.generic.click",
     "install.k16.copy.own", None, None),
    ("installer", "tree", "click to exit: generic / the copy's own time",
     "install.tree.generic.click", "install.tree.copy.own", None, None),
    ("installer", "big", "whole process: generic / plain copy", "install.big.generic.process",
     "install.big.copy.process", None, None),
    ("installer", "k16", "whole process: generic / plain copy", "install.k16.generic.process",
     "install.k16.copy.process", None, None),
    ("installer", "tree", "whole process: generic / plain copy", "install.tree.generic.process",
     "install.tree.copy.process", None, None),
    ("installer", "e1m", "start-up, generic: this / 1 entry", "startup.e1m.generic.window",
     "startup.e1.generic.window", "<=", 1.50),
    ("installer", "e100k", "start-up, generic: this / 1 entry", "startup.e100k.generic.window",
     "startup.e1.generic.window", None, None),
    ("installer", "e1", "start to window: generic Setup.exe / floor program",
     "startup.e1.generic.window", "startup.e1.floor.window", "<=", 1.05),
    ("installer", "big", "peak memory, generic (MiB)", "install.big.generic.peak_mib", None, None,
     None),
    ("installer", "e1", "peak memory of the start-up, generic (MiB)",
     "startup.e1.generic.peak_mib", None, None, None),
    ("installer", "e1", "peak memory, floor program (MiB)", "startup.e1.floor.peak_mib", None,
     None, None),
    ("installer", "include", "`mkdat pack` / `tar cf`", "pack.include.mkdat", "pack.include.tar",
     "<=", 1.20),
    ("installer", "tree", "`mkdat pack` / `tar cf`", "pack.tree.mkdat", "pack.tree.tar", "<=", 1.20),
    ("installer", "k16", "`mkdat pack` / `tar cf`", "pack.k16.mkdat", "pack.k16.tar", "<=", 1.20),
    ("installer", "k256", "`mkdat pack` / `tar cf`", "pack.k256.mkdat", "pack.k256.tar", "<=", 1.20),
    ("installer", "big", "`mkdat pack` / `tar cf`", "pack.big.mkdat", "pack.big.tar", "<=", 1.20),
]


def read(path):
    facts, rounds, samples = {}, {}, defaultdict(lambda: defaultdict(list))
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            item = json.loads(line)
            if item["kind"] == "facts":
                facts = item
            elif item["kind"] == "round":
                rounds[item["round"]] = item
            else:
                samples[item["metric"]][item["round"]].append(item["value"])
    return facts, rounds, samples


def counted_rounds(rounds):
    calm = [r for r, info in rounds.items() if not info["high_load"]]
    return (calm, False) if len(calm) >= 3 or len(calm) == len(rounds) else (list(rounds), True)


def figure(value, metric):
    return "%.1f MiB" % value if metric.endswith("peak_mib") else "%.3f s" % value


def row_text(row, facts, rounds, samples, used):
    _, payload, what, subject, reference, op, target = row
    if subject not in samples or (reference and reference not in samples):
        return None
    per_round = [r for r in used if r in samples[subject] and (not reference or r in samples[reference])]
    if not per_round:
        return None
    sub = statistics.median(v for r in per_round for v in samples[subject][r])
    loads = [max(rounds[r]["load_start"], rounds[r]["load_end"]) for r in per_round]
    if reference:
        ref = statistics.median(v for r in per_round for v in samples[reference][r])
        value = statistics.median(statistics.median(samples[subject][r]) /
                                  statistics.median(samples[reference][r]) for r in per_round)
        shown = "%.2f" % value
        figures = "%s / %s" % (figure(sub, subject), figure(ref, reference))
    else:
        value = sub
        shown = "%.1f" % value
        figures = figure(sub, subject)
    if op:
        met = value <= target if op == "<=" else value < target
        goal = "%s %s" % ("&le;" if op == "<=" else "<", ("%.2f" % target) if reference else target)
        verdict = "yes" if met else "**no**"
    else:
        goal, verdict = "-", "-"
    label = facts.get("payloads", {}).get(payload, payload)
    return "| %s | %s | %s | %s | %s | %s | %.1f-%.1f | %d |" % (
        label, what, shown, goal, verdict, figures, min(loads), max(loads), len(per_round))


def render(path, table):
    facts, rounds, samples = read(path)
    used, all_rounds = counted_rounds(rounds)
    out = []
    head = ("| payload | ratio | measured | target | met | subject / reference (medians) "
            "| load | rounds |\n|---|---|---|---|---|---|---|---|")
    for name, title in (("pin", "What the pin costs"),
                        ("installer", "The installer against its yardsticks, and the packer")):
        if table not in (name, "all"):
            continue
        lines = [row_text(row, facts, rounds, samples, used) for row in ROWS if row[0] == name]
        lines = [line for line in lines if line]
        if not lines:
            continue
        out += ["### %s" % title, "", head] + lines + [""]
    high = sorted(r for r, info in rounds.items() if info["high_load"])
    out.append("Run of %s, commit %s: `%s`; %s of %s usable processors (%s), %s, Linux %s. "
               "%d rounds (%s), %s starts of each program a round; load %s at the start, %s "
               "at the end; %s." % (
                   facts.get("date"), facts.get("commit"), facts.get("command"),
                   facts.get("usable_processors"), facts.get("processors"), facts.get("cpu"),
                   facts.get("wine"), facts.get("kernel"), len(rounds),
                   "small payloads: --quick" if facts.get("quick") else "full payloads",
                   facts.get("starts_per_round"), facts.get("load_start"), facts.get("load_end"),
                   ("rounds %s passed the load limit %.1f%s" % (
                       ", ".join(map(str, high)), facts.get("max_load"),
                       " and are counted all the same: too few others" if all_rounds else
                       " and are left out")) if high else
                   "no round passed the load limit %.1f" % facts.get("max_load")))
    out.append("")
    if table == "all":
        out += ["### Every figure", "", "| metric | round: samples |", "|---|---|"]
        for metric in sorted(samples):
            out.append("| %s | %s |" % (metric, "; ".join(
                "%d: %s" % (r, " ".join("%.3f" % v for v in values))
                for r, values in sorted(samples[metric].items()))))
        out.append("")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("--table", choices=("pin", "installer", "all"), default="all")
    args = parser.parse_args()
    try:
        sys.stdout.write(render(args.results, args.table))
    except (OSError, ValueError, KeyError) as error:
        sys.exit("report.py: %s: %s" % (args.results, error))


if __name__ == "__main__":
    main()
