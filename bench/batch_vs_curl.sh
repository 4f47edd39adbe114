#!/usr/bin/env bash
# A product download through the window's batch against curl and aria2c,
# all fetching the same files from one nginx on loopback in the same run:
# 1000 files of 16 KiB and 30 files of 64 MiB, wall time and the batch's
# peak memory. The batch syncs every file to disk before it renames it into
# place; curl and aria2c do not, so they are also timed followed by a sync
# of their folder. Each run of the batch is timed twice: as a whole program
# run, start-up and window included, and alone, as the runner measures it
# from its first transfer to its outcome. The commands run in turns
# (bench/lib/interleave.py), and every run's files are compared with the
# server's before its time counts.
#   RUNS   rounds of runs, each command once per round (default 5);
#          WARMUP warm-up rounds (default 1)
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
        --command "aria2c -j 30" "aria2c -q -j 30 -x 1 --allow-overwrite=true --auto-file-renaming=false -d $work/out -i $work/$set.aria2"
        --command "aria2c, then sync" "aria2c -q -j 30 -x 1 --allow-overwrite=true --auto-file-renaming=false -d $work/out -i $work/$set.aria2 && sync -f $out"
        --ratio "batch alone" "aria2c -j 30")
    # The runner prints the batch's own time, from its first transfer to its
    # outcome, so one run gives both the whole program and the batch alone.
    python3 "$root/bench/lib/interleave.py" --runs "$runs" --warmup "$warmup" \
        --prepare "rm -rf $work/out && mkdir -p $out && sync" --verify "diff -rq $work/www/$set $out" \
        --command batch "$batch $host $work/$set.jobs" --inner batch "batch alone" \
        --command "curl --parallel" "curl -sS --fail --parallel --parallel-max 30 --config $work/$set.curl" \
        --command "curl, then sync" "curl -sS --fail --parallel --parallel-max 30 --config $work/$set.curl && sync -f $out" \
        "${aria2[@]}" \
        --ratio "batch alone" "curl --parallel" --ratio "batch alone" "curl, then sync" --ratio batch "curl --parallel" --ratio batch "curl, then sync"
    rm -rf "$work/out" && mkdir -p "$out"
    echo "batch peak memory: $(peak "$batch" "$host" "$work/$set.jobs") KiB max RSS"
done
rm -rf "$work/www" "$work/out"
