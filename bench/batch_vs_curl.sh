#!/usr/bin/env bash
# A product download through the window's batch against curl and aria2c,
# all fetching the same files from one nginx on loopback in the same run:
# 1000 files of 16 KiB and 30 files of 64 MiB, wall time (hyperfine) and
# the batch's peak memory. The batch syncs every file to disk before it
# renames it into place; curl and aria2c do not, so they are also timed
# followed by a sync of their folder. The batch is timed twice: as a whole
# program run, start-up and window included, and alone, as the runner
# measures it from its first transfer to its outcome.
#   RUNS   hyperfine runs per command (default 5); WARMUP warm-up runs (default 1)
#   SETS   which file sets to run: "small", "large" or both (the default)
#   COUNT  files of 16 KiB in the small set (default 1000), to see how the
#          batch's cost grows with the number of files
#   ARIA2  "no" leaves aria2c out (it takes many times longer than the rest)
#   WORK   folder for the files, on the disk to measure (default: a new
#          temp folder); a tmpfs folder such as /dev/shm/x leaves the disk out
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
runs=${RUNS:-5}
warmup=${WARMUP:-1}
sets=${SETS:-small large}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
# nginx's workers read the files as an unprivileged user.
chmod a+rx "$work"

cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON -DVARNIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_batch >/dev/null
batch="$build/bin/bench_batch"

make_files() { # make_files NAME COUNT KIB
    mkdir -p "$work/www/$1"
    for ((i = 0; i < $2; i++)); do head -c $(($3 << 10)) /dev/urandom >"$work/www/$1/f$i.bin"; done
}
[[ " $sets " == *" small "* ]] && make_files small "${COUNT:-1000}" 16
[[ " $sets " == *" large "* ]] && make_files large 30 65536

source "$root/bench/lib/loopback-nginx.sh"
host="127.0.0.1:$port"

for set in $sets; do
    count=$(ls "$work/www/$set" | wc -l)
    ls "$work/www/$set" | sed "s|^|/$set/|" >"$work/$set.list"
    sed "s|.*|&\t$work/out&|" "$work/$set.list" >"$work/$set.jobs"
    sed "s|.*|url = \"http://$host&\"\noutput = \"$work/out&\"|" "$work/$set.list" >"$work/$set.curl"
    sed "s|^/\(.*\)|http://$host/\1\n  out=\1|" "$work/$set.list" >"$work/$set.aria2"
    out="$work/out/$set"
    echo "== $count files of $(du -k "$work/www/$set/f0.bin" | cut -f1) KiB =="
    aria2=()
    [ "${ARIA2:-yes}" = no ] || aria2=(
        -n "aria2c -j 30" "aria2c -q -j 30 -x 1 --allow-overwrite=true --auto-file-renaming=false -d $work/out -i $work/$set.aria2"
        -n "aria2c, then sync" "aria2c -q -j 30 -x 1 --allow-overwrite=true --auto-file-renaming=false -d $work/out -i $work/$set.aria2 && sync -f $out")
    hyperfine ${HYPERFINE_OPTIONS:-} --warmup "$warmup" --runs "$runs" --export-json "$work/$set.json" \
        --prepare "rm -rf $work/out && mkdir -p $out && sync" \
        -n "batch (synced)" "$batch $host $work/$set.jobs" \
        -n "curl --parallel" "curl -sS --fail --parallel --parallel-max 30 --config $work/$set.curl" \
        -n "curl, then sync" "curl -sS --fail --parallel --parallel-max 30 --config $work/$set.curl && sync -f $out" \
        "${aria2[@]}"
    diff -rq "$work/www/$set" "$out"
    # The batch alone, without starting the program and opening its window:
    # the runner prints the time from the first transfer to the outcome.
    : >"$work/$set.window"
    for ((run = 0; run < runs; run++)); do
        rm -rf "$work/out" && mkdir -p "$out" && sync
        "$batch" "$host" "$work/$set.jobs" >>"$work/$set.window" 2>/dev/null
        diff -rq "$work/www/$set" "$out"
    done
    python3 - "$work/$set.json" "$work/$set.window" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
times = [float(line) for line in open(sys.argv[2])]
measures = {"whole program": results["batch (synced)"], "batch alone": sum(times) / len(times)}
print(f"batch alone: {measures['batch alone'] * 1000:.1f} ms mean of {len(times)} runs")
for measure, batch in measures.items():
    for name in (name for name in ("curl --parallel", "curl, then sync", "aria2c -j 30", "aria2c, then sync") if name in results):
        print(f"{measure:13} / {name:18} = {batch / results[name]:.2f}")
PY
    rm -rf "$work/out" && mkdir -p "$out"
    echo "batch peak memory: $(peak "$batch" "$host" "$work/$set.jobs") KiB max RSS"
done
rm -rf "$work/www" "$work/out"
