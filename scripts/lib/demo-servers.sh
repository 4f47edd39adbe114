# Sourced by scripts/demo and scripts/screenshots: publishes the manifests of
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

# Writes the hashes of every file of the catalogue's release folder into
# the catalogue manifest with varnix-publish from the bin folder $1, and
# signs it with the minisign secret key $2 when one is given. Every file also
# goes into a chunk store beside the manifest, served as /chunks/, so that
# an updater fetches only the parts of a file that changed.
publish_demo_catalogue() {
  local publish=("$1/varnix-publish" catalogue --url-prefix /files/ --chunks "$run/content/catalogue/chunks")
  [ -z "${2:-}" ] || publish+=(--sign "$2")
  "${publish[@]}" "$demo_release" "$run/content/catalogue/updater.xml" >/dev/null
}

# The bot manifest from the bot host's folder of language editions (the
# folder of the manifest), its chunk store in that folder.
publish_demo_bot() {
  local sign=()
  [ -z "${2:-}" ] || sign=(--sign "$2")
  "$1/varnix-publish" bot --chunks "$run/content/bot/update/zoz/chunks" "${sign[@]}" \
    "$run/content/bot/update/zoz" "$run/content/bot/update/zoz/updater.xml"
}

# Publishes all three manifests as publish_demo_catalogue does: the bot
# manifest, the supplement from the catalogue host's editions of the bot's
# main program file, and the catalogue.
publish_demo_manifests() {
  local sign=()
  [ -z "${2:-}" ] || sign=(--sign "$2")
  publish_demo_bot "$@" >/dev/null
  "$1/varnix-publish" supplement --url-prefix /quorvatin/ --chunks "$run/content/catalogue/quorvatin-chunks" \
    "${sign[@]}" "$run/content/catalogue/quorvatin" "$run/content/catalogue/quorvatinUpdater.xml" >/dev/null
  publish_demo_catalogue "$@"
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
  # A loaded machine starts them slowly; the updater asks at once.
  local port
  for port in "$catalogue_port" "$bot_port"; do
    for _ in $(seq 100); do
      python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/', timeout=2)" 2>/dev/null && break
      sleep 0.2
    done
  done
  export VARNIX_CATALOGUE_HOST="127.0.0.1:$catalogue_port"
  export VARNIX_BOT_HOST="127.0.0.1:$bot_port"
  echo "Catalogue host: $VARNIX_CATALOGUE_HOST   Bot host: $VARNIX_BOT_HOST"
}
