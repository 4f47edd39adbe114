#!/usr/bin/env bash
# What checking a SHA-256 on the bytes as they arrive costs a download: the
# worker with and without an expected SHA-256, in the same hyperfine run,
# on one file of 1 GiB and on 1000 files of 16 KiB (30 at once, as a batch
# runs them). Target: at most 5 % slower with the check. Each file is
# synced to disk before it is renamed into place, as the batch does.
#   SIZE_MIB   size of the large file (default 1024)
#   RUNS       hyperfine runs per command (default 5)
#   WORK       folder for the files, on the disk to measure (default: a new temp folder);
#              a tmpfs folder such as /dev/shm/x measures the transfer without the disk
set -euo pipefail
source "$(dirname "$0")/lib/file-servers.sh"

head -c $((size_mib << 20)) /dev/urandom >"$work/large.bin"
head -c $((16 << 10)) /dev/urandom >"$work/small.bin"
serve "$work/large.bin"
serve "$work/small.bin"

measure() { # measure NAME TITLE [bench_download options]
    local name=$1 title=$2 sha
    shift 2
    sha=$(sha256sum "$work/$name.bin" | cut -d' ' -f1)
    local plain="$download $* 127.0.0.1:$(port_of "$work/$name.bin") /file $work/out-$name"
    echo "== $title =="
    hyperfine --warmup 1 --runs "$runs" --prepare "rm -f $work/out-*; sync" \
        --export-json "$work/$name.json" --export-markdown "$work/$name.md" \
        -n "without SHA-256" "$plain" -n "with SHA-256" "${plain/$download/$download --sha256 $sha}"
    python3 - "$work/$name.json" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
plain, checked = runs["without SHA-256"]["median"], runs["with SHA-256"]["median"]
ratio = checked / plain
print(f"median with / without: {ratio:.3f} ({(ratio - 1) * 100:+.1f} %, target at most +5 %)")
PY
}
measure large "1 × $size_mib MiB"
measure small "1000 × 16 KiB" --copies 1000

rm -f "$work"/*.bin "$work"/*.port "$work"/out-*
echo "results: $work/large.md $work/small.md"
