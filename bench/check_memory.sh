#!/usr/bin/env bash
# "varnix-sync check" with the memory of files checked before against
# "varnix-sync check --verify", which reads every file as a check always
# did, on the same folder in the same run, nothing changed:
#   mixed     1000 files of 1 MiB and 20,000 of 4 KiB, warm, and cold (the
#             page cache, inodes and folders dropped before every run)
#   small     100,000 files of 4 KiB, warm
#   download  the 1000 files of DOWNLOAD_KIB KiB (default 64) that
#             "varnix-sync update" has just written (each with a sha256),
#             before every run
# and the memory's size per file. The commands run in turns
# (bench/lib/interleave.py); a run counts only when it found every file
# current (exit 0, nothing listed). Dropping the caches needs root and
# empties them for the whole machine.
#   RUNS   rounds of runs, each command once per round (default 7)
#   SETS   which sets to run (default: "mixed small download")
#   WORK   folder for the files, on the disk to measure (default: a new
#          temp folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
runs=${RUNS:-7}
sets=${SETS:-mixed small download}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work/www"
chmod a+rx "$work" "$work/www"

cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON -DVARNIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target varnix-sync >/dev/null
sync_program="$build/bin/varnix-sync"

source "$root/bench/lib/loopback-nginx.sh"
export VARNIX_CATALOGUE_HOST="127.0.0.1:$port" VARNIX_BOT_HOST="127.0.0.1:$port"

# make_set NAME FOLDER SHA SET...: per SET (COUNTxKIB) its files, and a catalogue
# naming only them (product NAME), with sha256 when SHA is 1.
make_set() {
    python3 - "$work/www" "$@" <<'PY'
import hashlib, os, sys, zlib
www, name, folder, sha = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
entries = []
for files in sys.argv[5:]:
    count, kib = map(int, files.split("x"))
    os.makedirs(f"{folder}/Files/{name}/{kib}", exist_ok=True)
    for i in range(count):
        content = os.urandom(kib << 10)
        path = f"Files/{name}/{kib}/f{i}.bin"
        with open(f"{folder}/{path}", "wb") as out:
            out.write(content)
        crc = zlib.crc32(content)
        hash_text = crc - (1 << 32) if crc >= 1 << 31 else crc
        digest = f' sha256="{hashlib.sha256(content).hexdigest()}"' if sha else ""
        entries.append(f'<File save="{path}" hash="{hash_text}"{digest} url="/{path}"/>')
with open(f"{www}/updater.xml", "w") as out:
    out.write(f'<Catalogue><Products><Product language="en" name="{name}" info="">'
              f'{"".join(entries)}</Product></Products></Catalogue>')
os.makedirs(f"{www}/update/zoz", exist_ok=True)
with open(f"{www}/update/zoz/updater.xml", "w") as out:
    out.write("<Bot/>")
PY
}

memory_size() { # memory_size PROGRAM COUNT
    local bytes
    bytes=$(stat -c %s "$1/Settings/verifiedFiles-catalogue.dat")
    echo "memory: $bytes bytes for $2 files, $((bytes / $2)) bytes per file (target <= 100)"
}

# compare NAME PROGRAM PREPARE VERIFY: check against check --verify, in
# wall time and in the processor time (user and system) of the process,
# which a busy machine stretches less. A third command marks the floor of
# any check that trusts nothing it has not looked at: find reading the size,
# times and inode of each of the same files, one stat a file, and nothing
# else (no process start of ours, no manifest).
compare() {
    local check="$sync_program check $1 --dir $2 --quiet"
    local cpu="/usr/bin/time -f '%U %S' -o $work/cpu"
    local print_cpu="awk '{print \$1 + \$2}' $work/cpu"
    local stat_each="find $2/Files -type f -printf '%s %T@ %C@ %i\\n' >/dev/null"
    python3 "$root/bench/lib/interleave.py" --runs "$runs" --warmup 1 --prepare "$3" --verify "$4" \
        --command "check" "$cpu $check && $print_cpu" \
        --command "check --verify" "$cpu $check --verify && $print_cpu" \
        --command "stat of each file" "$stat_each" \
        --inner "check" "check, processor" --inner "check --verify" "check --verify, processor" \
        --ratio "check" "check --verify" --ratio "check, processor" "check --verify, processor" \
        --ratio "stat of each file" "check --verify"
}

for set in $sets; do
    program="$work/program-$set"
    rm -rf "$program" && mkdir -p "$program"
    case $set in
    mixed)
        make_set mixed "$program" 0 1000x1024 20000x4
        echo "== 1000 files of 1 MiB and 20,000 of 4 KiB, nothing changed, warm (target <= 0.2) =="
        compare mixed "$program" true true
        echo "== the same, cold (target <= 0.05) =="
        compare mixed "$program" "sync && echo 3 >/proc/sys/vm/drop_caches" true
        memory_size "$program" 21000
        ;;
    small)
        make_set small "$program" 0 100000x4
        echo "== 100,000 files of 4 KiB, nothing changed, warm (target <= 0.3) =="
        compare small "$program" true true
        memory_size "$program" 100000
        ;;
    download)
        make_set download "$work/www" 1 "1000x${DOWNLOAD_KIB:-64}"
        echo "== the 1000 files of ${DOWNLOAD_KIB:-64} KiB a download has just written (target <= 0.6) =="
        compare download "$program" \
            "rm -rf $program/Files $program/Settings && $sync_program update download --dir $program --quiet" \
            "diff -rq $work/www/Files/download $program/Files/download"
        memory_size "$program" 1000
        ;;
    esac
    rm -rf "$program"
done
rm -rf "$work/www/Files"
