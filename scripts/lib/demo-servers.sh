# Sourced by scripts/demo and scripts/screenshots: publishes the catalogue of
# the demo content in $run/content (written by demo/generate.py) as its maker
# does, serves both hosts on free loopback ports, points the updater at them
# and stops them (and whatever joins $pids) on exit.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# The catalogue's release folder, served as /files/: the product files laid
# out as in a program folder, the updater's newest build and its helper at
# the top.
demo_release="$run/content/catalogue/files"

# Puts the updater and its helper from the bin folder $1 on the catalogue
# host as its newest build.
place_demo_builds() {
  cp "$1/varnix-updater" "$demo_release/Varnix Updater.exe"
  cp "$1/varnix-update-helper" "$demo_release/updater.exe"
}

# Writes the hashes of every file of the release folder into the catalogue
# manifest with varnix-publish from the bin folder $1, and signs it with the
# minisign secret key $2 when one is given.
publish_demo_catalogue() {
  local publish=("$1/varnix-publish" --url-prefix /files/)
  [ -z "${2:-}" ] || publish+=(--sign "$2")
  "${publish[@]}" "$demo_release" "$run/content/catalogue/updater.xml" >/dev/null
}

start_demo_servers() {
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
