# Sourced by scripts/demo: the maker changes a few places of a large file and
# publishes again; the update fetches only the chunks that changed and
# reuses the rest of the copy the program folder holds.
show_chunked_update() {
  local sync=(build-demo/bin/varnix-sync --dir "$run/program") product="Quorvatin(en)"
  local served="$run/content/bot/update/zoz/en/Data/items.db" output
  "${sync[@]}" update "$product" >/dev/null 2>&1 ||
    { echo "Demo failed: $product could not be brought up to date" >&2; exit 1; }
  echo "The maker changes three places of the $(($(stat -c %s "$served") / 1024)) KB item database and publishes again:"
  python3 - "$served" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
for place in (len(data) // 5, len(data) // 2, len(data) * 4 // 5):
    data[place:place + 2000] = b"new item entry, version 2 " * 76 + b"    "
open(path, "wb").write(data)
PY
  publish_demo_bot build-demo/bin "$demo_key" | grep '^chunk store'
  output=$("${sync[@]}" update "$product" 2>&1) ||
    { printf '%s\n' "$output" >&2; echo "Demo failed: the changed file did not arrive" >&2; exit 1; }
  printf '%s\n' "$output" | tail -n 1
  cmp -s "$served" "$run/program/Data/items.db" && grep -q "reused)" <<<"$output" ||
    { echo "Demo failed: the changed file was not put together from its chunks" >&2; exit 1; }
}
