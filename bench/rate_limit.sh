#!/usr/bin/env bash
# How well "varnix-sync --limit-rate" holds its limit for a whole batch: 30
# files, each as large as one second's worth at the limit, so that the batch
# takes about 30 s, from one nginx on loopback. Prints the average rate of
# each run against the limit; every run's files are compared with the served
# ones.
#   LIMITS  the limits to try, as varnix-sync spells them (default "2M 500K")
#   RUNS    runs per limit (default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
work=$(mktemp -d)
chmod a+rx "$work"

cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON -DVARNIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target varnix-sync >/dev/null

source "$root/bench/lib/loopback-nginx.sh"
trap 'kill "$(cat "$work/nginx.pid")" 2>/dev/null || true; rm -rf "$work"' EXIT
host="127.0.0.1:$port"

bytes_of() { # 500K, 2M: as curl reads them, in powers of 1024
    local number=${1%[KkMmGg]}
    case ${1: -1} in
        [Kk]) echo $((number << 10)) ;; [Mm]) echo $((number << 20)) ;; [Gg]) echo $((number << 30)) ;;
        *) echo "$1" ;;
    esac
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for limit in ${LIMITS:-2M 500K}; do
    rate=$(bytes_of "$limit")
    rm -rf "$work/www/files"
    mkdir -p "$work/www/files/set"
    for ((i = 0; i < 30; i++)); do head -c "$rate" /dev/urandom >"$work/www/files/set/f$i.bin"; done
    python3 "$root/bench/lib/sets_catalogue.py" "$work/www" set
    echo "== 30 files of $limit, --limit-rate $limit =="
    for ((run = 1; run <= ${RUNS:-3}; run++)); do
        rm -rf "$work/program" && mkdir -p "$work/program"
        start=$(date +%s.%N)
        VARNIX_CATALOGUE_HOST=$host VARNIX_BOT_HOST=$host \
            "$build/bin/varnix-sync" --quiet --limit-rate "$limit" --dir "$work/program" update set
        seconds=$(echo "$(date +%s.%N) - $start" | bc -l)
        diff -rq "$work/www/files/set" "$work/program/Files/set"
        average=$(echo "30 * $rate / $seconds" | bc -l)
        printf 'run %d: %.2f s, %.0f bytes/s, %+.1f %% of the limit\n' \
            "$run" "$seconds" "$average" "$(echo "100 * ($average - $rate) / $rate" | bc -l)"
    done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
