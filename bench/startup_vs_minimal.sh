#!/usr/bin/env bash
# Start to a shown window: the updater, from a fresh program folder, against
# a minimal Qt Widgets program that shows one line of text, built the same
# way. Both end at the first paint of their window, so what comes after is
# not timed: the updater asks its servers only once its window is painted.
# They serve the demo content on loopback (nginx), whose catalogue publishes
# the running build, so that a run which asked them earlier would do all
# the self-update check's work before its paint and offer nothing.
# The two run in turns (A B, then B A), the single-copy lock is removed
# before each run, and a run counts only when it exits 0, that is when the
# first window it painted is its main window. Prints medians with min-max,
# the ratio pair by pair, and the machine's load before and after.
#   RUNS      counted runs of each program (default 15), after 2 warm-ups
#   PLATFORM  offscreen (default) or xcb, on a virtual display (Xvfb)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
work=$(mktemp -d)
pids=()
cleanup() {
    if [ -f "$work/nginx.pid" ]; then kill "$(cat "$work/nginx.pid")" 2>/dev/null || true; fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

cmake --preset default -B "$build" -DVARNIX_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_startup bench_minimal_window varnix-publish >/dev/null

mkdir -p "$work/program" "$work/runtime" "$work/tmp"
# nginx's worker reads the content as an unprivileged user.
chmod a+rx "$work"
chmod 700 "$work/runtime"
cp "$build/bin/bench_startup" "$work/program/Varnix Updater"
python3 "$root/demo/generate.py" "$work/content"
# The catalogue publishes the running build (and a stand-in helper, never
# fetched), so the self-update check does all its work and offers nothing.
release="$work/content/catalogue/files"
cp "$work/program/Varnix Updater" "$release/Varnix Updater.exe"
printf 'helper\n' >"$release/updater.exe"
"$build/bin/varnix-publish" --url-prefix /files/ "$release" "$work/content/catalogue/updater.xml" >/dev/null

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
catalogue_port=$(free_port)
bot_port=$(free_port)
cat >"$work/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 64; }
http {
    client_body_temp_path $work/tmp;
    log_format path "\$server_port \$request_uri \$status";
    access_log $work/access.log path;
    server { listen 127.0.0.1:$catalogue_port; root $work/content/catalogue; }
    server { listen 127.0.0.1:$bot_port; root $work/content/bot; }
}
CONF
nginx -c "$work/nginx.conf" -p "$work" -e "$work/nginx-error.log"

platform=${PLATFORM:-offscreen}
if [ "$platform" = xcb ]; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$work/display")"
    # No session bus runs beside the virtual display; an address that names
    # nothing keeps both programs from trying to start one.
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
fi
export QT_QPA_PLATFORM=$platform XDG_RUNTIME_DIR="$work/runtime"
export VARNIX_CATALOGUE_HOST="127.0.0.1:$catalogue_port" VARNIX_BOT_HOST="127.0.0.1:$bot_port"

python3 - "$work" "${RUNS:-15}" "$catalogue_port" "$work/program/Varnix Updater" "$build/bin/bench_minimal_window" <<'PY'
import os, pathlib, statistics, subprocess, sys, time
work, runs, catalogue_port = pathlib.Path(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
programs = {"updater": sys.argv[4], "minimal": sys.argv[5]}

def run(name):
    for lock in (work / "runtime").glob("*.lock"):
        lock.unlink()
    with open(work / f"{name}.err", "ab") as err:
        start = time.perf_counter()
        process = subprocess.Popen([programs[name]], stdout=subprocess.DEVNULL, stderr=err)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"{name} did not show its window first (exit {process.returncode}); see {work}/{name}.err")
    return wall, usage.ru_utime + usage.ru_stime

def catalogue_fetches():
    log = work / "access.log"
    lines = log.read_text().splitlines() if log.exists() else []
    return sum(1 for line in lines if line == f"{catalogue_port} /updater.xml 200")

load_before = open("/proc/loadavg").read().split()[:3]
for _ in range(2):
    run("updater"), run("minimal")
fetches_before = catalogue_fetches()
times = {"updater": [], "minimal": []}
for turn in range(runs):
    order = ("updater", "minimal") if turn % 2 == 0 else ("minimal", "updater")
    for name in order:
        times[name].append(run(name))
load_after = open("/proc/loadavg").read().split()[:3]
# The updater asks its servers only after its first paint, where the run
# ends: a start that reached the catalogue did so after the timed part.
fetches = catalogue_fetches() - fetches_before

def spread(values, scale=1000, digits=1):
    values = [v * scale for v in values]
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"

print(f"platform {os.environ['QT_QPA_PLATFORM']}, {runs} runs each; load average before {' '.join(load_before)}, "
      f"after {' '.join(load_after)}")
print(f"{'':10} {'wall ms median (min-max)':>28} {'cpu ms median (min-max)':>28}")
for name, values in times.items():
    print(f"{name:10} {spread([w for w, _ in values]):>28} {spread([c for _, c in values]):>28}")
wall = [u[0] / m[0] for u, m in zip(times["updater"], times["minimal"])]
cpu = [u[1] / m[1] for u, m in zip(times["updater"], times["minimal"])]
print(f"{'ratio':10} {spread(wall, 1, 2):>28} {spread(cpu, 1, 2):>28}   (pair by pair; target 1.2)")
print(f"catalogue fetched by {fetches} of {runs} counted starts, each after its paint")
print(f"{'medians':10} {statistics.median(w for w, _ in times['updater']) / statistics.median(w for w, _ in times['minimal']):>28.2f}")
PY
