#!/usr/bin/env python3
"""Turns the benchmark's raw figures into a Markdown report.

    report.py RESULTS FACTS [--doc FILE]

RESULTS: one figure per line, "metric<TAB>value" (seconds, or MiB for *.peak_mib).
FACTS: "key<TAB>value" lines about the run (command, machine, payloads).
Prints the report; with --doc, also puts it into FILE between the markers
<!-- results:begin --> and <!-- results:end --> (the rest of FILE is kept)."""
import argparse
import statistics
import sys
from collections import defaultdict

BEGIN, END = "<!-- results:begin -->", "<!-- results:end -->"

# (label, payload key for the description, subject metric, yardstick metric, target ratio)
RATIO_ROWS = [
    ("Install, click to exit, vs plain copy", "p1", "p1.installer", "p1.baseline", 0.80),
    ("Install, click to exit, vs plain copy", "p2", "p2.installer", "p2.baseline", 1.05),
    ("Install, click to exit, vs plain copy", "p3", "p3.installer", "p3.baseline", 1.10),
    ("Whole processes, installer vs plain copy", "p1", "p1.installer_process", "p1.baseline_process", 0.80),
    ("Whole processes, installer vs plain copy", "p2", "p2.installer_process", "p2.baseline_process", 1.05),
    ("Whole processes, installer vs plain copy", "p3", "p3.installer_process", "p3.baseline_process", 1.10),
    ("Start-up to window shown, many entries vs 1", "many", "startup.many", "startup.one", 2.0),
    ("`mkdat pack` vs `tar cf`", "p3", "pack3.mkdat", "pack3.tar", 1.2),
    ("`mkdat pack` vs `tar cf` (extra)", "p2", "pack2.mkdat", "pack2.tar", None),
]
PEAK_ROWS = [("p1", "p1.peak_mib", 32.0), ("p2", "p2.peak_mib", None), ("p3", "p3.peak_mib", None),
             ("startup-many", "startup.many_peak_mib", None), ("startup-one", "startup.one_peak_mib", None)]


def read_pairs(path):
    pairs = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line and "\t" in line:
                pairs.append(tuple(line.split("\t", 1)))
    return pairs


def seconds(value):
    return "%.3f s" % value


def met(ok):
    return "yes" if ok else "**no**"


def render(results, facts):
    median = {name: statistics.median(values) for name, values in results.items()}
    out = []
    out.append("Run of %s: `%s` (%s rounds%s)." % (
        facts.get("date", "?"), facts.get("command", "?"), facts.get("rounds", "?"),
        ", quick mode: smaller payloads" if facts.get("quick") == "1" else ""))
    out.append("")
    out.append("Machine: %s CPUs (%s), %s RAM, Linux %s, %s; commit %s." % (
        facts.get("nproc", "?"), facts.get("cpu", "?"), facts.get("ram", "?"),
        facts.get("kernel", "?"), facts.get("wine", "?"), facts.get("commit", "?")))
    out.append("")
    if "setup" in facts:
        out.append("Installer measured: the Setup.exe given with `--setup`, not the commit's own.")
        out.append("")
    out.append("Load average (1, 5, 15 min): %s." % facts.get("load", "?"))
    out.append("")
    out.append("| Measure | Payload | Subject (median) | Yardstick (median) | Ratio | Paired ratio | Target | Met |")
    out.append("|---|---|---|---|---|---|---|---|")
    for label, payload, subject, yardstick, target in RATIO_ROWS:
        if subject not in median or yardstick not in median:
            continue
        ratio = median[subject] / median[yardstick]
        # Subject and yardstick samples are taken in pairs, back to back: the median of the
        # pairs' ratios is less moved by the machine's load drifting over the run.
        paired = statistics.median(s / y for s, y in zip(results[subject], results[yardstick]))
        out.append("| %s | %s | %s | %s | %.2f | %.2f | %s | %s |" % (
            label, facts.get(payload, payload), seconds(median[subject]), seconds(median[yardstick]),
            ratio, paired, "<= %.2f" % target if target else "-", met(ratio <= target) if target else "-"))
    for payload, metric, limit in PEAK_ROWS:
        if metric not in median:
            continue
        out.append("| Installer's peak working set | %s | %.1f MiB (max %.1f) | - | - | - | %s | %s |" % (
            facts.get(payload, payload), median[metric], max(results[metric]),
            "< %d MiB" % limit if limit else "-", met(max(results[metric]) < limit) if limit else "-"))
    out.append("")
    out.append("Ratio: median of the subject over median of the yardstick; \"Met\" judges it. Paired "
               "ratio: median of the ratios of the pairs run back to back.")
    out.append("")
    out.append("Every sample, per metric (seconds; MiB for the peak working set):")
    out.append("")
    out.append("| Metric | Samples | Median | Min | Max | All |")
    out.append("|---|---|---|---|---|---|")
    for name, values in results.items():
        out.append("| %s | %d | %.3f | %.3f | %.3f | %s |" % (
            name, len(values), median[name], min(values), max(values),
            " ".join("%.3f" % v for v in values)))
    return "\n".join(out) + "\n"


def put_into_doc(path, report):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except FileNotFoundError:
        text = "# Benchmarks\n\n%s\n%s\n" % (BEGIN, END)
    if BEGIN not in text or END not in text:
        text = text.rstrip("\n") + "\n\n%s\n%s\n" % (BEGIN, END)
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(path, "w", encoding="utf-8") as f:
        f.write(head + BEGIN + "\n" + report + END + tail)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("facts")
    parser.add_argument("--doc")
    args = parser.parse_args()
    results = defaultdict(list)
    for name, value in read_pairs(args.results):
        results[name].append(float(value))
    if not results:
        sys.exit("report.py: no figures in " + args.results)
    report = render(results, dict(read_pairs(args.facts)))
    sys.stdout.write(report)
    if args.doc:
        put_into_doc(args.doc, report)


if __name__ == "__main__":
    main()
