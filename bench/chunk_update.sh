#!/usr/bin/env bash
# varnix-sync updating a 64 MiB data file from a chunk store, end to end,
# against casync extract --seed and zsync on the same pair of versions (half
# random, half text; the new one rewrites 20 places of 32 KiB and inserts
# 1 KiB in 3), every tool fetching from one nginx on loopback:
#   bytes  on the wire, headers included: varnix-sync's manifest, index and
#          chunks; casync's index and chunks; zsync's control file and ranges
#   time   to the new file in place, varnix-sync (its check, the chunk path,
#          the durable rename) and casync extract in turns (RUNS rounds,
#          default 5), each run's file compared with the new version
#   WORK   folder for the files (default: a new temp folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
work=${WORK:-$(mktemp -d)}
mkdir -p "$work/www/files/Data" "$work/www/update/zoz" "$work/release/Data"
chmod a+rx "$work"

cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON -DVARNIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target varnix-sync varnix-publish >/dev/null

access_log="$work/access.log sent"
source "$root/bench/lib/loopback-nginx.sh"
url="http://127.0.0.1:$port"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

sent() { # the bytes of the responses since the last call: "WIRE REQUESTS"
    awk '{wire += $1; n++} END {printf "%d %d", wire, n}' "$work/access.log"
    : >"$work/access.log"
}
report() { # report NAME "WIRE REQUESTS" SIZE
    read -r wire requests <<<"$2"
    printf '%-24s %10d bytes on the wire (%5.2f %%), %6d requests\n' \
        "$1" "$wire" "$(echo "100 * $wire / $3" | bc -l)" "$requests"
}

python3 "$root/bench/lib/chunk_pair.py" pair "$work/old.bin" "$work/new.bin"
size=$(stat -c %s "$work/new.bin")
echo "== update of a $((size >> 20)) MiB file: 20 places of 32 KiB rewritten, 1 KiB inserted in 3 =="
cp "$work/new.bin" "$work/release/Data/big.bin"
cp "$work/new.bin" "$work/www/files/Data/big.bin"
echo '<QuorvatinUpdate/>' >"$work/www/update/zoz/updater.xml"
"$build/bin/varnix-publish" --product Bench --url-prefix /files/ --chunks "$work/www/chunks" \
    "$work/release" "$work/www/updater.xml" >/dev/null
program="$work/program"
prepare_program() { rm -rf "$program" && mkdir -p "$program/Data" && cp "$work/old.bin" "$program/Data/big.bin"; }
sync_update="VARNIX_CATALOGUE_HOST=127.0.0.1:$port VARNIX_BOT_HOST=127.0.0.1:$port \
$build/bin/varnix-sync --quiet --dir $program update Bench"

prepare_program
: >"$work/access.log"
bash -c "$sync_update"
cmp "$program/Data/big.bin" "$work/new.bin"
report varnix-sync "$(sent)" "$size"

casync make --store="$work/www/castr" "$work/www/new.caibx" "$work/new.bin" >/dev/null
casync_extract="casync extract --store=$url/castr/ --seed=$work/old.bin $url/new.caibx $work/casync.bin"
rm -f "$work/casync.bin"
: >"$work/access.log"
bash -c "$casync_extract"
cmp "$work/casync.bin" "$work/new.bin"
report "casync extract --seed" "$(sent)" "$size"

cp "$work/new.bin" "$work/www/new.bin"
(cd "$work/www" && zsyncmake -u new.bin -o new.zsync new.bin)
: >"$work/access.log"
zsync -q -i "$work/old.bin" -o "$work/zsync.bin" "$url/new.zsync" >/dev/null
cmp "$work/zsync.bin" "$work/new.bin"
report zsync "$(sent)" "$size"

python3 "$root/bench/lib/interleave.py" --runs "${RUNS:-5}" --warmup 1 \
    --prepare "rm -rf $program $work/casync.bin && mkdir -p $program/Data && cp $work/old.bin $program/Data/big.bin && sync" \
    --verify "if [ -e $work/casync.bin ]; then cmp $work/casync.bin $work/new.bin; else cmp $program/Data/big.bin $work/new.bin; fi" \
    --command varnix-sync "$sync_update" \
    --command "casync extract" "$casync_extract" \
    --ratio varnix-sync "casync extract"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$work/www" "$work/program" "$work/release"
