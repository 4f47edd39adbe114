#!/usr/bin/env bash
# A new install through varnix-sync of FILES (default 1000) files from one
# nginx on loopback, by their chunks against whole, in turns: the same
# release published with --chunks, and the same manifest with its chunk
# attributes taken out, which every file then comes whole by. Two kinds:
#   random  16 KiB of incompressible data each: the cost of the chunk path
#   scripts text scripts of 1 to 40 KiB: what compression saves
# Prints each run's bytes on the wire and the times (RUNS rounds, default 3);
# every run's files are compared with the release before its time counts.
#   KINDS  which kinds (default "random scripts")
#   WORK   folder for the files (default: a new temp folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
files=${FILES:-1000}
work=${WORK:-$(mktemp -d)}
chmod a+rx "$work"

cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON -DVARNIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target varnix-sync varnix-publish >/dev/null

access_log="$work/access.log sent"
mkdir -p "$work/www/update/zoz"
source "$root/bench/lib/loopback-nginx.sh"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
program="$work/program"
sync_update="VARNIX_CATALOGUE_HOST=127.0.0.1:$port VARNIX_BOT_HOST=127.0.0.1:$port \
$build/bin/varnix-sync --quiet --dir $program update Bench"
wire() { awk '{wire += $1; n++} END {printf "%d bytes on the wire, %d requests", wire, n}' "$work/access.log"; }

for kind in ${KINDS:-random scripts}; do
    rm -rf "$work/release" "$work/www/files" "$work/www/chunks"
    mkdir -p "$work/release/Scripts"
    if [ "$kind" = random ]; then
        python3 -c "
import random, sys
rng = random.Random(16)
for n in range($files):
    open(f'$work/release/Scripts/file{n:05}.bin', 'wb').write(rng.randbytes(16384))"
    else
        python3 "$root/bench/lib/chunk_pair.py" scripts "$work/release/Scripts" "$files"
    fi
    echo "== new install of $files files ($kind), $(cat "$work/release/Scripts"/* | wc -c) bytes =="
    echo '<QuorvatinUpdate/>' >"$work/www/update/zoz/updater.xml"
    cp -r "$work/release" "$work/www/files"
    rm -f "$work/www/updater.xml"
    "$build/bin/varnix-publish" --product Bench --url-prefix /files/ --chunks "$work/www/chunks" \
        "$work/release" "$work/www/updater.xml" >/dev/null
    cp "$work/www/updater.xml" "$work/chunked.xml"
    sed -E 's/ chunkIndex="[^"]*" chunkIndexSha256="[^"]*"//' "$work/chunked.xml" >"$work/whole.xml"
    for variant in chunked whole; do
        rm -rf "$program" && mkdir -p "$program"
        cp "$work/$variant.xml" "$work/www/updater.xml"
        : >"$work/access.log"
        bash -c "$sync_update"
        diff -r "$work/release/Scripts" "$program/Scripts"
        echo "$variant: $(wire)"
    done
    python3 "$root/bench/lib/interleave.py" --runs "${RUNS:-3}" --warmup 1 \
        --prepare "rm -rf $program && mkdir -p $program && sync" \
        --verify "diff -r $work/release/Scripts $program/Scripts" \
        --command chunked "cp $work/chunked.xml $work/www/updater.xml && $sync_update" \
        --command whole "cp $work/whole.xml $work/www/updater.xml && $sync_update" \
        --ratio chunked whole
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$work/www" "$work/program" "$work/release"
