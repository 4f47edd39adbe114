#!/usr/bin/env bash
# "varnix-sync update" of a large data file over a slow link: by its chunks
# against whole, in turns. The pair is chunk_pair.py's (half random, half
# text; the new version rewrites 20 places of 32 KiB and inserts 1 KiB in 3),
# MIB MiB large (default 256). The server (nginx) and varnix-sync sit in two
# network namespaces joined by bench/lib/far_link.py; the whole variant is
# the same manifest with its chunk attributes taken out. Every run's file is
# compared with the new version before its time counts. Needs root.
#   MIB   the file's size in MiB (default 256)
#   LINK  "RTT_MS:MBIT:LOSS" (default "40:20:0")
#   RUNS  rounds, each variant once per round (default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
mib=${MIB:-256}
IFS=: read -r rtt mbit loss <<<"${LINK:-40:20:0}"
work=$(mktemp -d)
chmod a+rx "$work"

cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON -DVARNIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target varnix-sync varnix-publish >/dev/null

mkdir -p "$work/www/files/Data" "$work/www/update/zoz" "$work/release/Data"
python3 "$root/bench/lib/chunk_pair.py" pair "$work/old.bin" "$work/new.bin" "$mib"
cp "$work/new.bin" "$work/release/Data/big.bin"
cp "$work/new.bin" "$work/www/files/Data/big.bin"
echo '<QuorvatinUpdate/>' >"$work/www/update/zoz/updater.xml"
"$build/bin/varnix-publish" --product Bench --url-prefix /files/ --chunks "$work/www/chunks" \
    "$work/release" "$work/www/updater.xml" >/dev/null
cp "$work/www/updater.xml" "$work/chunked.xml"
sed -E 's/ chunkIndex="[^"]*" chunkIndexSha256="[^"]*"//' "$work/chunked.xml" >"$work/whole.xml"

source "$root/bench/lib/far-link.sh"
far_link_up "$rtt" "$mbit" "$loss"
nginx_address=$far_server_address nginx_runner="ip netns exec $far_server_ns"
source "$root/bench/lib/loopback-nginx.sh"
trap 'kill "$(cat "$work/nginx.pid")" 2>/dev/null || true; far_link_down; rm -rf "$work"' EXIT
host="http://$far_server_address:$port"
program="$work/program"
sync_update="ip netns exec $far_client_ns env VARNIX_CATALOGUE_HOST=$host VARNIX_BOT_HOST=$host \
$build/bin/varnix-sync --quiet --dir $program update Bench"

echo "== update of a $mib MiB file over $rtt ms, $mbit Mbit/s, loss $loss; load $(cut -d' ' -f1-3 /proc/loadavg) =="
python3 "$root/bench/lib/interleave.py" --runs "${RUNS:-3}" --warmup 0 \
    --prepare "rm -rf $program && mkdir -p $program/Data && cp $work/old.bin $program/Data/big.bin && sync" \
    --verify "cmp $program/Data/big.bin $work/new.bin" \
    --command chunked "cp $work/chunked.xml $work/www/updater.xml && $sync_update" \
    --command whole "cp $work/whole.xml $work/www/updater.xml && $sync_update" \
    --ratio chunked whole
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
