#!/usr/bin/env bash
# "varnix-sync update" as a whole process (start, product list, check,
# download batch, check again) against curl, all fetching the same files
# from one nginx on loopback in the same run: 1000 files of 16 KiB, 30 files
# of 64 MiB and 1 file of 1 GiB, wall time and varnix-sync's peak memory.
# varnix-sync syncs every file to disk before it renames it into place; curl
# does not, so it is also timed followed by a sync of its folder. The
# commands run in turns (bench/lib/interleave.py), and every run's files are
# compared with the served ones before its time counts. The huge set also
# times a local copy of its file followed by a sync: the disk's own limit,
# which no durable download can beat.
#   RUNS   rounds of runs, each command once per round (default 5);
#          WARMUP warm-up rounds (default 1)
#   SETS   which file sets to run: "small", "large", "huge" or any of them
#          (default: all three)
#   WORK   folder for the files, on the disk to measure (default: a new
#          temp folder); a tmpfs folder such as /dev/shm/x leaves the disk out
#   BASE   another varnix-sync to time in the same turns, as "base update"
#          (default: none), such as the build of an earlier commit
#   HTTPS  1: nginx speaks https (HTTP/2 offered) with a certificate made
#          for the run, which both programs verify; curl then runs as it
#          does by default there, every file over one connection, and
#          forced to HTTP/1.1, 30 connections with a handshake each;
#          system: the same, but the certificate is trusted as a user's
#          copy trusts a public server's, through the system's store (a
#          copy of it, seen by this run alone; needs root)
set -euo pipefail
# The copy of the system's store takes the place of the real one in a mount
# namespace of the run's own.
if [ "${HTTPS:-0}" = system ] && [ -z "${BENCH_OWN_MOUNTS:-}" ]; then
    BENCH_OWN_MOUNTS=1 exec unshare --mount --propagation private "$0" "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
runs=${RUNS:-5}
warmup=${WARMUP:-1}
sets=${SETS:-small large huge}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
# nginx's workers read the files as an unprivileged user.
chmod a+rx "$work"

cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON -DVARNIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target varnix-sync >/dev/null
sync_program="$build/bin/varnix-sync"

make_files() { # make_files NAME COUNT KIB
    mkdir -p "$work/www/files/$1"
    for ((i = 0; i < $2; i++)); do head -c $(($3 << 10)) /dev/urandom >"$work/www/files/$1/f$i.bin"; done
}
[[ " $sets " == *" small "* ]] && make_files small 1000 16
[[ " $sets " == *" large "* ]] && make_files large 30 65536
[[ " $sets " == *" huge "* ]] && make_files huge 1 1048576

# One product per set in the catalogue, an empty bot manifest beside it.
python3 "$root/bench/lib/sets_catalogue.py" "$work/www" $sets

scheme=http
curl_trust=
if [ "${HTTPS:-0}" != 0 ]; then
    scheme=https
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=loopback \
        -addext subjectAltName=IP:127.0.0.1 -keyout "$work/server.key" -out "$work/server.pem" 2>/dev/null
    nginx_tls="$work/server.pem $work/server.key"
    if [ "$HTTPS" = system ]; then
        source "$root/bench/lib/system-store.sh"
        system_store_with "$work/server.pem" "$work/system-certs"
        mount --bind "$work/system-certs" /etc/ssl/certs
    else
        curl_trust="--cacert $work/server.pem"
        export VARNIX_CA_FILE="$work/server.pem"
    fi
fi
source "$root/bench/lib/loopback-nginx.sh"
export VARNIX_CATALOGUE_HOST="$scheme://127.0.0.1:$port" VARNIX_BOT_HOST="$scheme://127.0.0.1:$port"

for set in $sets; do
    out="$work/program/Files/$set"
    ls "$work/www/files/$set" | sed "s|.*|url = \"$scheme://127.0.0.1:$port/files/$set/&\"\noutput = \"$out/&\"|" >"$work/$set.curl"
    sync_command="$sync_program update $set --dir $work/program --quiet"
    curl_command="curl -sS --fail $curl_trust --parallel --parallel-max 30 --config $work/$set.curl"
    fresh="rm -rf $out && mkdir -p $out && sync"
    count=$(ls "$work/www/files/$set" | wc -l)
    # The huge file is written faster than the disk takes it: a copy of it,
    # synced, shows the disk's own limit beside the two downloads.
    disk_limit=
    [ "$set" = huge ] && disk_limit="cp $work/www/files/$set/f0.bin $out/ && sync -f $out"
    # Over https curl takes one connection for every file; forced to HTTP/1.1
    # it opens 30, one handshake each, as varnix-sync does.
    thirty=
    [ "$scheme" = https ] && thirty="${curl_command/curl /curl --http1.1 } && sync -f $out"
    echo "== $count file(s) of $(du -k "$work/www/files/$set/f0.bin" | cut -f1) KiB =="
    python3 "$root/bench/lib/interleave.py" --runs "$runs" --warmup "$warmup" \
        --prepare "$fresh" --verify "diff -rq $work/www/files/$set $out" --json "$work/$set.json" \
        --command "varnix-sync update" "$sync_command" \
        --command "curl --parallel" "$curl_command" \
        --command "curl, then sync" "$curl_command && sync -f $out" \
        ${BASE:+--command "base update" "${sync_command/$sync_program/$BASE}"} \
        ${disk_limit:+--command "local copy, then sync" "$disk_limit"} \
        ${thirty:+--command "curl, 30 connections, then sync" "$thirty"} \
        ${thirty:+--ratio "varnix-sync update" "curl, 30 connections, then sync"} \
        ${BASE:+--ratio "varnix-sync update" "base update"} \
        --ratio "varnix-sync update cpu" "curl --parallel cpu" \
        --ratio "varnix-sync update" "curl --parallel" --ratio "varnix-sync update" "curl, then sync"
    eval "$fresh"
    rss=$(peak $sync_command)
    diff -rq "$work/www/files/$set" "$out"
    python3 - "$work/$set.json" "$set" "$rss" "${HTTPS:-0}" <<'PY'
import json, statistics, sys
times = json.load(open(sys.argv[1]))
name, rss_kib, https = sys.argv[2], int(sys.argv[3]), sys.argv[4] != "0"
# The targets: small and large files against curl followed by a sync
# (small ones over https against curl alone), the huge file against curl
# alone.
targets = {"small": ("curl --parallel", 1.2) if https else ("curl, then sync", 1.3),
           "large": ("curl, then sync", 0.9), "huge": ("curl --parallel", 1.1)}
against, limit = targets[name]
ratio = statistics.median(s / a for s, a in zip(times["varnix-sync update"], times[against]))
print(f"target: / {against} <= {limit}, median of the rounds: {ratio:.2f} ({'met' if ratio <= limit else 'missed'})")
print(f"varnix-sync peak memory: {rss_kib / 1024:.1f} MiB max RSS (target <= 60 MB: "
      f"{'met' if rss_kib * 1024 <= 60e6 else 'missed'})")
PY
    rm -rf "$out"
done
rm -rf "$work/www" "$work/program"
