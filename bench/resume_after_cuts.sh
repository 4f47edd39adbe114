#!/usr/bin/env bash
# A large file whose connection the server cuts every CUT_MIB, against the
# same file uncut, both fetched by the worker as the batch runs it (retried
# and resumed, synced before the rename). Runs alternate between the two;
# each run's file is compared with the original before its time counts.
# Prints the median wall time of each and their ratio in this one run; the
# target is a ratio of at most 1.1.
#   SIZE_MIB  size of the file (default 1024)
#   CUT_MIB   body bytes per connection before the cut (default 256)
#   RUNS      runs of each (default 3)
#   WORK      folder for the files, on the disk to measure (default: a new temp folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
size_mib=${SIZE_MIB:-1024}
cut_mib=${CUT_MIB:-256}
runs=${RUNS:-3}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"

cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON -DVARNIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_download bench_file_server >/dev/null
download="$build/bin/bench_download"

head -c $((size_mib << 20)) /dev/urandom >"$work/file.bin"
"$build/bin/bench_file_server" "$work/file.bin" $((cut_mib << 20)) >"$work/port" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; rm -f "$work"/file.bin "$work"/out.bin* "$work"/port' EXIT
while [ ! -s "$work/port" ]; do sleep 0.05; done
host="127.0.0.1:$(cat "$work/port")"

# The server really cuts: one connection brings CUT_MIB and no more.
first=$(curl -s -o /dev/null -w '%{size_download}' "http://$host/cut" || true)
if [ "$first" != $((cut_mib << 20)) ]; then
    echo "the server did not cut the connection after $cut_mib MiB (sent $first bytes)" >&2
    exit 1
fi

timed_run() { # timed_run PATH: one download of PATH, checked; appends its seconds to $work/PATH.times
    rm -f "$work"/out.bin*
    sync
    local start end
    start=$(date +%s.%N)
    "$download" "$host" "/$1" "$work/out.bin"
    end=$(date +%s.%N)
    if ! cmp -s "$work/file.bin" "$work/out.bin"; then
        echo "the file fetched from /$1 differs from the original" >&2
        exit 1
    fi
    echo "$end - $start" | python3 -c 'print(eval(input()))' >>"$work/$1.times"
}

rm -f "$work/file.times" "$work/cut.times"
timed_run file # warm-up: the page cache and the disk as they will be
rm -f "$work/file.times"
# Each goes first in every other run, so that neither gains from the order.
for ((run = 0; run < runs; run++)); do
    if ((run % 2)); then
        timed_run cut
        timed_run file
    else
        timed_run file
        timed_run cut
    fi
done

python3 - "$work/file.times" "$work/cut.times" "$size_mib" "$cut_mib" <<'PY'
import statistics, sys
uncut = [float(line) for line in open(sys.argv[1])]
cut = [float(line) for line in open(sys.argv[2])]
size, every = sys.argv[3], sys.argv[4]
print(f"{size} MiB uncut:              median {statistics.median(uncut):.3f} s  runs {' '.join(f'{t:.3f}' for t in uncut)}")
print(f"{size} MiB cut every {every} MiB: median {statistics.median(cut):.3f} s  runs {' '.join(f'{t:.3f}' for t in cut)}")
ratio = statistics.median(cut) / statistics.median(uncut)
print(f"cut / uncut = {ratio:.3f} (target: at most 1.1) {'met' if ratio <= 1.1 else 'NOT met'}")
PY
rm -f "$work/file.times" "$work/cut.times"
