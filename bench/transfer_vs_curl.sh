#!/usr/bin/env bash
# One large file from a loopback server: TFileDownload against curl, wall
# time side by side (hyperfine) and peak memory at two file sizes.
# The worker syncs the file to disk before it renames it into place, so
# curl is measured both alone and followed by a sync of its file.
#   SIZE_MIB   size of the large file (default 1024)
#   RUNS       hyperfine runs per command (default 5)
#   WORK       folder for the files, on the disk to measure (default: a new temp folder);
#              a tmpfs folder such as /dev/shm/x measures the transfer without the disk
set -euo pipefail
source "$(dirname "$0")/lib/file-servers.sh"

small_mib=$((size_mib / 4))
head -c $((size_mib << 20)) /dev/urandom >"$work/large.bin"
head -c $((small_mib << 20)) /dev/urandom >"$work/small.bin"

serve "$work/large.bin"
serve "$work/small.bin"
large_port=$(port_of "$work/large.bin")
small_port=$(port_of "$work/small.bin")

url="http://127.0.0.1:$large_port/file"
echo "== wall time, $size_mib MiB =="
# Each run starts with nothing left to write back from the one before.
hyperfine --warmup 1 --runs "$runs" --prepare sync --export-markdown "$work/wall.md" \
    -n "TFileDownload (synced)" "$download 127.0.0.1:$large_port /file $work/out-worker" \
    -n "curl -o" "curl -sS -o $work/out-curl $url" \
    -n "curl -o, then sync" "curl -sS -o $work/out-curl $url && sync $work/out-curl"
cmp "$work/large.bin" "$work/out-worker"

echo "== peak memory (max RSS, KiB) =="
peak() { /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -1; }
printf "%-16s %12s %12s\n" "" "$small_mib MiB" "$size_mib MiB"
printf "%-16s %12s %12s\n" "TFileDownload" \
    "$(peak "$download" "127.0.0.1:$small_port" /file "$work/out-worker")" \
    "$(peak "$download" "127.0.0.1:$large_port" /file "$work/out-worker")"
printf "%-16s %12s %12s\n" "curl -o" \
    "$(peak curl -sS -o "$work/out-curl" "http://127.0.0.1:$small_port/file")" \
    "$(peak curl -sS -o "$work/out-curl" "$url")"

rm -f "$work"/*.bin "$work"/*.port "$work"/out-*
echo "results: $work/wall.md"
