#!/usr/bin/env bash
# The product check against hashing the same files alone (files of 4 KiB,
# all present and current, all in the page cache), at 1,000, 10,000 and
# 100,000 files: headless, through the flow on a view of its own, and at
# 10,000 files through the window. Each check is timed in turns with the
# hashing, and verified (no row listed, every entry reached) before its
# time counts. Also the manifest fetch and parse alone, and the growth of
# the check of missing files and of the download that looks up their ticks.
# Prints the targets with medians and min-max over the repetitions, the
# growth per file, and the machine's load before and after.
#   REPETITIONS  repetitions of each benchmark (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
# The benchmark borrows the tests' fixtures; another benchmark may have
# configured the folder without them.
cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON -DVARNIX_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target bench_product_check >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
"$build/bin/bench_product_check" --benchmark_repetitions="${REPETITIONS:-5}" \
    --benchmark_format=json 2>/dev/null >"$out"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
python3 - "$out" "$load_before" "$load_after" <<'PY'
import collections, json, statistics, sys
report = json.load(open(sys.argv[1]))
runs = collections.defaultdict(list)
for b in report["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    if b.get("error_occurred"):
        sys.exit(f"{b['run_name']}: {b.get('error_message')}")
    name, size = b["run_name"].split("/")[:2]
    runs[(name, int(size))].append(b)

def spread(values, digits=1):
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"

def field(name, size, key):
    return [b[key] for b in runs[(name, size)]]

print(f"load average before {sys.argv[2]}, after {sys.argv[3]}; "
      f"{len(runs[('CheckAgainstHashing', 10000)])} repetitions, median (min-max)")
print()
print(f"{'target':52} {'check ms':>22} {'hashing ms':>22} {'ratio':>18}  goal")
for label, name, size in [("check of 10,000 files of 4 KiB, headless", "CheckAgainstHashing", 10000),
                          ("check of 10,000 files of 4 KiB, window", "WindowCheckAgainstHashing", 10000),
                          ("check of 100,000 files of 4 KiB, headless", "CheckAgainstHashing", 100000)]:
    print(f"{label:52} {spread(field(name, size, 'real_time')):>22} {spread(field(name, size, 'hash_ms')):>22} "
          f"{spread(field(name, size, 'ratio'), 2):>18}  <= 1.3")
print()
print("growth of the check, headless: microseconds per file")
print(f"{'files':>8} {'check':>18} {'hashing':>18} {'file loop':>18} {'before the loop ms':>20}")
for size in (1000, 10000, 100000):
    print(f"{size:>8} {spread(field('CheckAgainstHashing', size, 'check_us_per_file'), 2):>18} "
          f"{spread(field('CheckAgainstHashing', size, 'hash_us_per_file'), 2):>18} "
          f"{spread(field('CheckAgainstHashing', size, 'loop_us_per_file'), 2):>18} "
          f"{spread(field('CheckAgainstHashing', size, 'before_loop_ms')):>20}")
for size in (10000, 100000):
    print(f"  before the loop at {size}: fetch {spread(field('FetchManifest', size, 'real_time'))} ms, "
          f"parse {spread(field('ParseManifest', size, 'real_time'))} ms")
print()
print("growth of the missing-file check and the download's tick lookup, window: microseconds per file")
print(f"{'files':>8} {'list missing files':>22} {'download lookup':>22}")
for size in (1000, 10000, 100000):
    per_file = lambda name: [t * 1000 / size for t in field(name, size, "real_time")]
    print(f"{size:>8} {spread(per_file('ListMissingFiles'), 2):>22} {spread(per_file('DownloadTickedRows'), 2):>22}")
PY
