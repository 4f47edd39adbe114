#!/usr/bin/env bash
# A product check through the window against FileHashText alone on the same
# files (10,000 files of 4 KiB; one file of 1 GiB; all in the page cache),
# and the time to list 1,000 to 64,000 missing files, which should grow
# linearly. Prints the median times and the check / hash ratios.
#   REPETITIONS  runs of each case (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_product_check >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bin/bench_product_check" --benchmark_repetitions="${REPETITIONS:-5}" \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null >"$out"
python3 - "$out" <<'PY'
import json, sys
rows = {b["run_name"].split("/min_time")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
for name, b in rows.items():
    print(f"{name:24} {b['real_time']:9.1f} ms wall {b['cpu_time']:9.1f} ms cpu")
for files in ("ManySmallFiles", "OneLargeFile"):
    check, hash_ = rows[f"Check{files}"], rows[f"Hash{files}"]
    print(f"check / hash, {files}: {check['real_time'] / hash_['real_time']:.2f} wall, "
          f"{check['cpu_time'] / hash_['cpu_time']:.2f} cpu (target 1.3)")
PY
