#!/usr/bin/env bash
# "varnix-sync update" of 1000 files of 16 KiB over far, lossy links, against
# curl (HTTP/1.1, 30 connections) and aria2c (30 connections) fetching the
# same files in the same turns: 150 ms round trip at 20 Mbit/s with 0.5 %
# loss, and 300 ms at 5 Mbit/s with 2 % loss. The server (nginx) and the
# programs timed sit in two network namespaces joined by a user-space link
# (bench/lib/far_link.py), since the kernel here has no netem. Every run's
# files are compared with the served ones before its time counts. Needs root.
# With HTTPS=1 the server speaks https and offers HTTP/2, and curl runs as it
# does by default there: every file over one multiplexed connection. With
# HTTPS=system the same, but the programs trust the certificate as a user's
# copy trusts a public server's, through (a copy of) the system's store.
#   RUNS   rounds of runs, each command once per round (default 3);
#          WARMUP warm-up rounds (default 0)
#   LINKS  "RTT_MS:MBIT:LOSS" profiles (default "150:20:0.005 300:5:0.02")
#   BASE   another varnix-sync to time in the same turns, as "base update"
#          (default: none), such as the build of an earlier commit
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
runs=${RUNS:-3}
warmup=${WARMUP:-0}
links=${LINKS:-150:20:0.005 300:5:0.02}
work=$(mktemp -d)
chmod a+rx "$work"
command -v aria2c >/dev/null || { echo "aria2c is needed (apt-get install aria2)" >&2; exit 1; }

cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON -DVARNIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target varnix-sync >/dev/null
sync_program="$build/bin/varnix-sync"

mkdir -p "$work/www/files/small"
for ((i = 0; i < 1000; i++)); do head -c 16384 /dev/urandom >"$work/www/files/small/f$i.bin"; done
python3 "$root/bench/lib/sets_catalogue.py" "$work/www" small

scheme=http
curl_protocol=--http1.1
tls_trust=()
in_store=
if [ "${HTTPS:-0}" != 0 ]; then
    scheme=https
    curl_protocol=
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=far \
        -addext subjectAltName=IP:10.77.0.1 -keyout "$work/server.key" -out "$work/server.pem" 2>/dev/null
    nginx_tls="$work/server.pem $work/server.key"
    if [ "$HTTPS" = system ]; then
        source "$root/bench/lib/system-store.sh"
        system_store_with "$work/server.pem" "$work/system-certs"
        in_store="$root/bench/lib/with-system-store $work/system-certs"
    else
        curl_protocol="--cacert $work/server.pem"
        tls_trust=(--ca-certificate="$work/server.pem" VARNIX_CA_FILE="$work/server.pem")
    fi
fi

source "$root/bench/lib/far-link.sh"
# nginx binds the server's address, so a first link makes it; each profile remakes the link.
far_link_up 1 1000 0
nginx_address=$far_server_address nginx_runner="ip netns exec $far_server_ns"
source "$root/bench/lib/loopback-nginx.sh"
trap 'kill "$(cat "$work/nginx.pid")" 2>/dev/null || true; far_link_down; rm -rf "$work"' EXIT
host="$scheme://$far_server_address:$port"
out="$work/program/Files/small"
ls "$work/www/files/small" | sed "s|.*|url = \"$host/files/small/&\"\noutput = \"$out/&\"|" >"$work/curl.config"
ls "$work/www/files/small" | sed "s|.*|$host/files/small/&\n  out=&|" >"$work/aria2.input"
client="ip netns exec $far_client_ns $in_store env VARNIX_CATALOGUE_HOST=$host VARNIX_BOT_HOST=$host ${tls_trust[1]:-}"

for link in $links; do
    IFS=: read -r rtt mbit loss <<<"$link"
    far_link_up "$rtt" "$mbit" "$loss"
    echo "== 1000 files of 16 KiB, $rtt ms, $mbit Mbit/s, loss $loss =="
    python3 "$root/bench/lib/interleave.py" --runs "$runs" --warmup "$warmup" \
        --prepare "rm -rf $out && mkdir -p $out" --verify "diff -rq $work/www/files/small $out" \
        --command "varnix-sync update" "$client $sync_program update small --dir $work/program --quiet" \
        --command "curl --parallel" "$client curl -sS --fail $curl_protocol --parallel --parallel-max 30 --config $work/curl.config" \
        --command "aria2c -j30" "$client aria2c -q -j30 -x1 ${tls_trust[0]:-} --dir $out --input-file $work/aria2.input" \
        ${BASE:+--command "base update" "$client $BASE update small --dir $work/program --quiet"} \
        ${BASE:+--ratio "varnix-sync update" "base update"} \
        --ratio "varnix-sync update" "curl --parallel" --ratio "varnix-sync update" "aria2c -j30"
done
