# Sourced by scripts/demo: the demo content is signed as a maker signs it,
# with a minisign key made on the spot (without a password), and the
# updater is built with that key, so that it reads only manifests signed
# with it.

# The secret key, which varnix-publish signs every manifest with.
demo_key="$run/keys/demo.key"

# Makes the key pair in $run/keys and prints the public key line.
make_demo_key() {
  mkdir -p "$run/keys"
  minisign -G -W -p "$run/keys/demo.pub" -s "$demo_key" >/dev/null
  tail -n 1 "$run/keys/demo.pub"
}

# Builds the updater, its helper, varnix-sync and varnix-publish into
# build-demo/, the updater and varnix-sync with the public key.
build_signed_programs() {
  export CCACHE_BASEDIR="$root"
  cmake --preset default -B build-demo -DVARNIX_BUILD_TESTS=OFF -DVARNIX_MANIFEST_PUBLIC_KEY="$1" >/dev/null
  cmake --build build-demo --target varnix-updater varnix-update-helper varnix-sync varnix-publish
}

# What a network between the user and the servers might do, refused: a file
# changed on the server after the maker published it, then a manifest
# changed after signing. Nothing of either reaches the program folder, and
# the server is put back as the maker published it.
show_refused_tampering() {
  local sync=(build-demo/bin/varnix-sync --dir "$run/program") served="$demo_release/Scripts/Dungeon/readme.txt"
  local manifest="$run/content/catalogue/updater.xml" output status
  # The file is small enough to be a single chunk, named by its SHA-256.
  local sha256 chunk
  sha256=$(sha256sum "$served" | cut -c1-64)
  chunk="$run/content/catalogue/chunks/chunks/${sha256:0:2}/$sha256.zst"
  cp "$served" "$run/published-readme.txt"
  cp "$chunk" "$run/published-readme.zst"
  cp "$manifest" "$run/published-updater.xml"
  echo "A file of \"Dungeon Runner\" is changed on the server after it was published, whole and in its chunk store:"
  # As long as the published file, so that only its content gives it away.
  head -c "$(stat -c %s "$served")" < <(yes 'Not what the maker published.') >"$run/changed-readme.txt"
  cp "$run/changed-readme.txt" "$served"
  cp "$run/changed-readme.txt" "$chunk"
  set +e
  output=$("${sync[@]}" update "Dungeon Runner" 2>&1)
  status=$?
  set -e
  printf '%s\n' "$output" | tail -n 3
  [ "$status" -ne 0 ] && grep -q "readme.txt: failed verification" <<<"$output" &&
    [ ! -e "$run/program/Scripts/Dungeon/readme.txt" ] ||
    { echo "Demo failed: the changed file was not refused" >&2; exit 1; }
  echo "The catalogue's manifest is changed after signing:"
  sed -i 's/Dungeon Runner/Dungeon Runner (changed)/' "$manifest"
  set +e
  output=$("${sync[@]}" check "Dungeon Runner (changed)" 2>&1)
  status=$?
  set -e
  printf '%s\n' "$output" | tail -n 2
  [ "$status" -ne 0 ] && grep -q "not signed by the maker" <<<"$output" ||
    { echo "Demo failed: the changed manifest was not refused" >&2; exit 1; }
  echo "Both were refused; the program folder kept what it had."
  mv "$run/published-readme.txt" "$served"
  mv "$run/published-readme.zst" "$chunk"
  mv "$run/published-updater.xml" "$manifest"
}
