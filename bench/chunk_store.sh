#!/usr/bin/env bash
# The chunk store against zsync and casync, every tool fetching from one
# nginx on loopback, whose access log counts the bytes each response sends,
# headers included:
#   pair     the update of a 64 MiB data file, half random and half text,
#            whose new version rewrites 20 places of 32 KiB and inserts 1 KiB
#            in 3: the index and the chunks the old copy lacks (fetched with
#            curl and assembled by the updater's code), against zsync and
#            casync extract --seed, both with their default sizes
#   scripts  a new install of 1000 text scripts: their indexes and chunks
#            against the scripts compressed whole with zstd (same level)
#   publish  publishing 1 GiB, half random and half text, into an empty
#            store against casync make, in turns (bench/lib/interleave.py)
# Every result is compared with the file it must equal before it counts.
#   SIZES  the chunk sizes MIN:AVG:MAX to measure, space-separated; "auto"
#          is the publisher's choice for each file, the default
#   LEVEL  zstd's level for the chunks (default 3, the publisher's)
#   CASES  which cases to run (default: "pair scripts publish")
#   RUNS   rounds of the publishing race (default 3)
#   WORK   folder for the files (default: a new temp folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
sizes=${SIZES:-auto}
level=${LEVEL:-3}
cases=${CASES:-pair scripts publish}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work/www"
chmod a+rx "$work"

cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON -DVARNIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_chunk_store >/dev/null
tool="$build/bin/bench_chunk_store"
pair="$root/bench/lib/chunk_pair.py"

access_log="$work/access.log sent"
source "$root/bench/lib/loopback-nginx.sh"
url="http://127.0.0.1:$port"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# The bytes of the responses since the last call: "WIRE BODY REQUESTS".
sent() {
    awk '{wire += $1; body += $2; n++} END {printf "%d %d %d", wire, body, n}' "$work/access.log"
    : >"$work/access.log"
}
report() { # report NAME "WIRE BODY REQUESTS" SIZE
    read -r wire body requests <<<"$2"
    printf '%-34s %10d bytes on the wire (%5.2f %%), %10d of bodies, %6d requests\n' \
        "$1" "$wire" "$(echo "100 * $wire / $3" | bc -l)" "$body" "$requests"
}
# Fetches store paths, one a line on standard input, into FOLDER.
fetch() { sed "s|.*|url = \"$url/store/&\"\noutput = \"$1/&\"|" | curl -sS --no-progress-meter --fail --parallel --create-dirs --config -; }

if [[ " $cases " == *" pair "* ]]; then
    python3 "$pair" pair "$work/old.bin" "$work/new.bin"
    size=$(stat -c %s "$work/new.bin")
    echo "== update of a $((size >> 20)) MiB file: 20 places of 32 KiB rewritten, 1 KiB inserted in 3 =="
    cp "$work/new.bin" "$work/www/new.bin"
    (cd "$work/www" && zsyncmake -u new.bin -o new.zsync new.bin)
    zsync -q -i "$work/old.bin" -o "$work/zsync.bin" "$url/new.zsync" >/dev/null
    cmp "$work/zsync.bin" "$work/new.bin"
    report zsync "$(sent)" "$size"
    casync make --store="$work/www/castr" "$work/www/new.caibx" "$work/new.bin" >/dev/null
    : >"$work/access.log"
    start=$(date +%s.%N)
    casync extract --store="$url/castr/" --seed="$work/old.bin" "$url/new.caibx" "$work/casync.bin"
    echo "casync extract: $(echo "$(date +%s.%N) - $start" | bc) s"
    cmp "$work/casync.bin" "$work/new.bin"
    report "casync extract --seed" "$(sent)" "$size"
    for chunk_sizes in $sizes; do
        rm -rf "$work/www/store" "$work/fetched" "$work/part"
        "$tool" publish "$work/www/store" "$chunk_sizes" "$level" "$work/old.bin" >/dev/null
        index=$("$tool" publish "$work/www/store" "$chunk_sizes" "$level" "$work/new.bin")
        : >"$work/access.log"
        # The plan, the fetch and the assembly, one after the other; the
        # updater will fetch while it copies.
        start=$(date +%s.%N)
        "$tool" needs "$work/www/store" "$index" "$work/old.bin" 2>/dev/null | fetch "$work/fetched"
        "$tool" assemble "$work/fetched" "$index" "$work/part" "$work/old.bin"
        echo "chunk store $chunk_sizes, plan, fetch and assembly: $(echo "$(date +%s.%N) - $start" | bc) s"
        cmp "$work/part" "$work/new.bin"
        report "chunk store $chunk_sizes" "$(sent)" "$size"
    done
fi

if [[ " $cases " == *" scripts "* ]]; then
    mkdir -p "$work/scripts" "$work/www/zst"
    python3 "$pair" scripts "$work/scripts" 1000
    total=$(cat "$work/scripts"/* | wc -c)
    echo "== new install of 1000 text scripts, $total bytes =="
    for file in "$work/scripts"/*; do zstd -q -"$level" -c "$file" >"$work/www/zst/$(basename "$file").zst"; done
    ls "$work/www/zst" | sed "s|.*|url = \"$url/zst/&\"\noutput = \"$work/zst-fetched/&\"|" |
        curl -sS --no-progress-meter --fail --parallel --create-dirs --config -
    report "whole files, zstd -$level" "$(sent)" "$total"
    for chunk_sizes in $sizes; do
        rm -rf "$work/www/store" "$work/fetched"
        "$tool" publish "$work/www/store" "$chunk_sizes" "$level" "$work/scripts"/* >"$work/indexes"
        : >"$work/access.log"
        "$tool" needs "$work/www/store" "@$work/indexes" 2>/dev/null | fetch "$work/fetched"
        report "chunk store $chunk_sizes" "$(sent)" "$total"
        # Each fetched file is put together again and compared with its script.
        paste -d' ' "$work/indexes" <(ls "$work/scripts") | while read -r index name; do
            "$tool" assemble "$work/fetched" "$index" "$work/part"
            cmp "$work/part" "$work/scripts/$name"
        done
    done
fi

if [[ " $cases " == *" publish "* ]]; then
    python3 "$pair" big "$work/big.bin" 1024
    echo "== publishing 1 GiB into an empty store =="
    commands=()
    for chunk_sizes in $sizes; do
        commands+=(--command "chunk store $chunk_sizes" "$tool publish $work/store $chunk_sizes $level $work/big.bin")
    done
    python3 "$root/bench/lib/interleave.py" --runs "${RUNS:-3}" --warmup 0 \
        --prepare "rm -rf $work/store $work/castr $work/big.caibx && sync" \
        "${commands[@]}" \
        --command "casync make" "casync make --store=$work/castr $work/big.caibx $work/big.bin" \
        --ratio "chunk store $(echo "$sizes" | cut -d' ' -f1)" "casync make"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$work/www" "$work/fetched" "$work/zst-fetched" "$work/store" "$work/castr"
