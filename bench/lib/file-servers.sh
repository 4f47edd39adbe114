# Sourced by the scripts that time bench_download on files that
# bench_file_server serves on loopback: builds both into build-bench/, sets
# root, build, download, size_mib, runs and work from SIZE_MIB (default
# 1024), RUNS (default 5) and WORK (default: a new temp folder), and defines
# serve and port_of. The servers end with the script.
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
download="$build/bin/bench_download"
size_mib=${SIZE_MIB:-1024}
runs=${RUNS:-5}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"

cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON -DVARNIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_download bench_file_server >/dev/null

server_pids=()
trap 'kill "${server_pids[@]}" 2>/dev/null || true' EXIT
serve() { # serve FILE: starts a server for FILE in the background; its port goes to FILE.port
    "$build/bin/bench_file_server" "$1" >"$1.port" &
    server_pids+=($!)
}
port_of() { # port_of FILE: waits for the port of FILE's server
    while [ ! -s "$1.port" ]; do sleep 0.05; done
    cat "$1.port"
}
