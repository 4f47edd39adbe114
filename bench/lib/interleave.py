#!/usr/bin/env python3
"""Times shell commands in turns, so that a change in the machine's load
falls on all of them alike: every round runs each command once, in an order
that rotates from round to round, each after the same preparation and
followed by the same check of its result. A run whose check fails stops the
benchmark: a wrong result is a failure, not a time.

  interleave.py --runs 7 --prepare 'rm -rf out' --verify 'diff -r www out' \
      --command batch './batch ...' --command curl 'curl ...' \
      --inner batch 'batch alone' --ratio batch curl --json times.json

--inner NAME LABEL: the command prints a time of its own, in seconds, as
the last line of its output (a part of its run); it is kept as LABEL.
--ratio A B: prints A / B, taken round by round, as median (min-max).
Each command's processor time (user and system, its child processes
included) is kept as "NAME cpu", so ratios may compare those too.
Prints each measure's median (min-max) in ms and the load average before
and after; --json writes every time, in seconds, by measure."""
import argparse
import json
import resource
import statistics
import subprocess
import sys
import time


def shell(command):
    """Runs the command and returns its output; its errors end the benchmark."""
    result = subprocess.run(["bash", "-c", command], text=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.exit(f"{command}\nexited with {result.returncode}:\n{result.stderr}")
    return result.stdout


def spread(values, scale=1000.0, digits=1):
    values = [v * scale for v in values]
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--prepare", default="true")
    parser.add_argument("--verify", default="true")
    parser.add_argument("--command", nargs=2, action="append", metavar=("NAME", "COMMAND"), required=True)
    parser.add_argument("--inner", nargs=2, action="append", default=[], metavar=("NAME", "LABEL"))
    parser.add_argument("--ratio", nargs=2, action="append", default=[], metavar=("A", "B"))
    parser.add_argument("--json")
    options = parser.parse_args()
    commands = dict(options.command)
    inner = dict(options.inner)

    def run(name):
        shell(options.prepare)
        used_before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        output = shell(commands[name])
        wall = time.perf_counter() - start
        used = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = used.ru_utime + used.ru_stime - used_before.ru_utime - used_before.ru_stime
        if subprocess.run(["bash", "-c", options.verify]).returncode != 0:
            sys.exit(f"{name}: its result differs from the served files; no time is taken")
        measures = {name: wall, f"{name} cpu": cpu}
        if name in inner:
            measures[inner[name]] = float(output.strip().splitlines()[-1])
        return measures

    load_before = load()
    names = list(commands)
    for _ in range(options.warmup):
        for name in names:
            run(name)
    times = {}
    for turn in range(options.runs):
        shift = turn % len(names)
        for name in names[shift:] + names[:shift]:
            for measure, value in run(name).items():
                times.setdefault(measure, []).append(value)
    print(f"{options.runs} rounds, each command once per round in turns; "
          f"load average before {load_before}, after {load()}")
    width = max(len(measure) for measure in times)
    print(f"{'':{width}}  ms median (min-max)")
    for measure, values in times.items():
        print(f"{measure:{width}}  {spread(values)}")
    for a, b in options.ratio:
        ratios = [x / y for x, y in zip(times[a], times[b])]
        print(f"{a} / {b} = {spread(ratios, 1, 2)}   (round by round; "
              f"medians {statistics.median(times[a]) / statistics.median(times[b]):.2f})")
    if options.json:
        with open(options.json, "w") as out:
            json.dump(times, out)


if __name__ == "__main__":
    main()
