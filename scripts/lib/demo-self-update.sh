# Sourced by scripts/demo after the tour, on the virtual display: the maker
# publishes a newer build of the updater with varnix-publish, signed with the
# demo key. Started again, the updater asks whether to update itself; on Yes
# its helper replaces the program file and starts the new build. Then a
# build changed on the server after it was published is refused, and the
# program file stays as it was.

self_update_program="$run/program/Varnix Updater"
self_update_served="$demo_release/Varnix Updater.exe"

# Puts the demo's own build with the text $1 appended on the catalogue host
# and publishes it: it runs the same, but its checksum differs from the
# running one's.
publish_new_build() {
  { cat build-demo/bin/varnix-updater; printf '\0demo build %s\n' "$1"; } >"$self_update_served"
  publish_demo_catalogue build-demo/bin "$demo_key"
}

self_update_start() {
  "$self_update_program" >>"$run/updater.log" 2>&1 &
  tour_updater=$!
  pids+=($!)
}

# Ends the updater $1 (the next start needs its single-instance lock).
self_update_end() {
  kill "$1" 2>/dev/null || true
  tour_updater=
  tour_wait "the updater (process $1) to end" tour_gone "$1"
}

# Succeeds once the updater shows a box with the title $1, as $tour_window.
tour_box_shown() {
  tour_window=$(xdotool search --all --onlyvisible --pid "$tour_updater" --name "^$1\$" 2>/dev/null | head -1)
  [ -n "$tour_window" ]
}

# Presses the key $1 in the box $tour_window: a button's letter, or Return
# for its default button. Without a window manager the keyboard follows the
# pointer.
tour_answer() {
  xdotool mousemove --window "$tour_window" 20 20
  sleep 0.5
  xdotool key "$1"
}

# Succeeds once the program file of the program folder runs and shows its
# main window, as $tour_updater; the helper started it, not the demo.
self_updated_running() {
  local window pid
  for window in $(xdotool search --onlyvisible --name '^Varnix Updater$' 2>/dev/null); do
    pid=$(xdotool getwindowpid "$window" 2>/dev/null) || continue
    [ "$(readlink "/proc/$pid/exe" || true)" = "$self_update_program" ] && tour_updater=$pid && return 0
  done
  return 1
}

show_signed_self_update() { # pid of the updater of the tour
  local asking
  echo "A newer build of the updater is published, signed with varnix-publish:"
  self_update_end "$1"
  publish_new_build 2
  cp "$self_update_served" "$run/published-build"
  self_update_start
  tour_wait "the updater to offer the new build" tour_box_shown Information
  tour_settle "the question"
  tour_shot 08-self-update-offered "the new build offered at start"
  tour_answer y
  asking=$tour_updater
  tour_updater=
  tour_wait "the updater to hand over to its helper" tour_gone "$asking"
  tour_wait "the helper to put the new build in place" cmp -s "$self_update_program" "$run/published-build"
  tour_wait "the new build's window" self_updated_running
  pids+=("$tour_updater")
  tour_find_window
  tour_settle "the new build's start"
  tour_shot 09-self-updated "the new build runs from the program file"
  self_update_end "$tour_updater"
}

show_changed_build_refused() {
  echo "A further build is published, then changed on the server:"
  publish_new_build 3
  printf 'Not what the maker published.\n' >>"$self_update_served"
  self_update_start
  tour_wait "the updater to offer the further build" tour_box_shown Information
  tour_answer y
  tour_wait "the changed build to be refused" tour_box_shown "Update failed"
  tour_settle "the refusal"
  tour_shot 10-changed-build-refused "the changed build refused"
  cmp -s "$self_update_program" "$run/published-build" || tour_fail "the changed build replaced the program file"
  tour_answer Return
  tour_find_window
  echo "The updater runs on with the build it had."
  self_update_end "$tour_updater"
}
