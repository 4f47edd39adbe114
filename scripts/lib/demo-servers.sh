# Sourced by scripts/demo and scripts/screenshots: writes the demo content
# into $run/content, serves both hosts on free loopback ports, points the
# updater at them and stops them (and whatever joins $pids) on exit.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

start_demo_servers() {
  # "skip-content": the caller has written $run/content already.
  [ "${1:-}" = skip-content ] || python3 demo/generate.py "$run/content"
  local catalogue_port bot_port
  catalogue_port=$(free_port)
  bot_port=$(free_port)
  pids=()
  trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
  python3 -m http.server --bind 127.0.0.1 --directory "$run/content/catalogue" "$catalogue_port" >"$run/catalogue.log" 2>&1 &
  pids+=($!)
  python3 -m http.server --bind 127.0.0.1 --directory "$run/content/bot" "$bot_port" >"$run/bot.log" 2>&1 &
  pids+=($!)
  sleep 0.5
  export VARNIX_CATALOGUE_HOST="127.0.0.1:$catalogue_port"
  export VARNIX_BOT_HOST="127.0.0.1:$bot_port"
  echo "Catalogue host: $VARNIX_CATALOGUE_HOST   Bot host: $VARNIX_BOT_HOST"
}
