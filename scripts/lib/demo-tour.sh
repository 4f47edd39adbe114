# Sourced by scripts/demo on a machine without a display: takes the updater
# on the virtual display through a whole cycle by itself (choose a product,
# untick a file, download, check again, then the bot's files) with xdotool,
# saves a screenshot of each step in $run/screenshots and checks on disk that
# what arrived is the servers' content.

# Client positions in the main window (resources/forms/frmMain.ui): centres
# of the selector and the buttons; the file list's rows are 17 px high
# below its 1 px frame, with the check box at their left.
tour_selector=(230 17)
tour_check=(261 126)
tour_download=(394 126)
tour_list_top=35
tour_row_height=17
tour_box_x=15
tour_list_rows=19
tour_window_size=461x368

# The selector lists the placeholder, the bot, then the catalogue products
# in the manifest's order.
tour_product="Harvest Route Planner"
tour_product_keys=(Down Down Return)

tour_fail() {
  import -window root "$run/screenshots/failed.png" 2>/dev/null || true
  echo "Demo tour failed: $*" >&2
  echo "The screen at that moment: $run/screenshots/failed.png" >&2
  exit 1
}

# Whether the process $1 has ended; one that has ended but is not yet
# reaped counts as ended.
tour_gone() {
  local state
  # The state follows the command name, which is in parentheses.
  state=$(sed -n 's/.*) \(.\).*/\1/p' "/proc/$1/stat" 2>/dev/null || true)
  [ -z "$state" ] || [ "$state" = Z ]
}

# Polls "$@" five times a second for up to 30 s; "what" names the awaited
# state. The updater $tour_updater, when set, must run meanwhile.
tour_wait() {
  local what=$1
  shift
  for _ in $(seq 150); do
    "$@" && return 0
    [ -z "$tour_updater" ] || ! tour_gone "$tour_updater" || tour_fail "the updater ended while waiting for $what"
    sleep 0.2
  done
  [ "$(tour_visible_windows)" -le 1 ] || tour_fail "waited 30 s for $what; the updater shows another window"
  tour_fail "waited 30 s for $what"
}

tour_picture() { import -window "$tour_window" rgb:- | md5sum; }

# Succeeds once the window has looked the same for a second.
tour_still() {
  local now
  now=$(tour_picture)
  if [ "$now" = "${tour_last_picture:-}" ]; then
    tour_same=$((tour_same + 1))
  else
    tour_same=0
    tour_last_picture=$now
  fi
  [ "$tour_same" -ge 5 ]
}
tour_settle() { tour_same=0 tour_last_picture=; tour_wait "the window to settle after $1" tour_still; }

# Rows the file list shows: a row band with more than its background colour.
tour_rows() {
  local picture=$run/tour-now.miff n=0
  import -window "$tour_window" "$picture"
  while [ "$n" -lt "$tour_list_rows" ] &&
    [ "$(convert "$picture" -crop "170x15+8+$((tour_list_top + 1 + n * tour_row_height))" -format %k info:)" -gt 1 ]; do
    n=$((n + 1))
  done
  echo "$n"
}
tour_rows_are() { [ "$(tour_rows)" -eq "$1" ]; }
tour_rows_differ_from() { [ "$(tour_rows)" -ne "$1" ]; }
tour_list_changed() { [ "$(tour_list_picture)" != "$1" ]; }
tour_list_picture() { import -window "$tour_window" -crop "186x333+6+$tour_list_top" +repage rgb:- | md5sum; }

tour_visible_windows() { xdotool search --onlyvisible --pid "$tour_updater" 2>/dev/null | wc -l; }
tour_popup_open() { [ "$(tour_visible_windows)" -gt 1 ]; }
tour_manifest_requests() { grep -c 'GET /updater.xml' "$run/catalogue.log" || true; }
tour_more_manifest_requests() { [ "$(tour_manifest_requests)" -gt "$1" ]; }

# Without a window manager the keyboard follows the pointer.
tour_click() { xdotool mousemove --window "$tour_window" "$1" "$2" click 1; }

tour_shot() {
  import -window "$tour_window" "$run/screenshots/$1.png"
  printf '  %-58s %s\n' "$run/screenshots/$1.png" "$2"
}

tour_window_shown() {
  tour_window=$(xdotool search --all --onlyvisible --pid "$tour_updater" --name '^Varnix Updater$' 2>/dev/null | head -1)
  [ -n "$tour_window" ]
}

tour_find_window() {
  local geometry
  tour_wait "the updater's window to appear" tour_window_shown
  geometry=$(xdotool getwindowgeometry "$tour_window" | sed -n 's/.*Geometry: //p')
  # A warning box carries the same title, for instance when another copy runs.
  [ "$geometry" = "$tour_window_size" ] ||
    tour_fail "the updater shows a ${geometry} window, not its main window: another copy may be running"
}

tour_choose_product() { # keys that move the drop-down list to the product
  tour_click "${tour_selector[@]}"
  tour_wait "the product list to drop down" tour_popup_open
  xdotool key "$@"
}

run_demo_tour() { # pid of the updater
  tour_updater=$1
  local listed list requests rows
  echo "Demo tour: screenshots of each step:"
  tour_find_window
  tour_settle "the start"
  tour_shot 01-started "started: no product chosen yet"

  tour_choose_product "${tour_product_keys[@]}"
  tour_wait "the check to list the files of $tour_product" tour_rows_differ_from 0
  tour_settle "the check"
  listed=$(tour_rows)
  [ "$listed" -ge 2 ] || tour_fail "$tour_product lists $listed file(s); the tour needs two to untick one"
  tour_shot 02-product-checked "$tour_product checked: $listed files listed, all ticked"

  list=$(tour_list_picture)
  tour_click "$tour_box_x" $((tour_list_top + (listed - 1) * tour_row_height + tour_row_height / 2))
  tour_wait "the last row to be unticked" tour_list_changed "$list"
  tour_settle "unticking"
  tour_shot 03-file-unticked "the last file unticked"

  requests=$(tour_manifest_requests)
  tour_click "${tour_download[@]}"
  tour_wait "Download to fetch the catalogue manifest" tour_more_manifest_requests "$requests"
  tour_wait "the download to leave only the unticked file" tour_rows_are 1
  tour_settle "the download"
  tour_shot 04-downloaded "after Download: only the unticked file is left"

  requests=$(tour_manifest_requests)
  tour_click "${tour_check[@]}"
  tour_wait "Check to fetch the catalogue manifest again" tour_more_manifest_requests "$requests"
  tour_settle "the check"
  rows=$(tour_rows)
  [ "$rows" -eq 1 ] || tour_fail "Check lists $rows files instead of the unticked one"
  tour_shot 05-checked-again "after Check: still only the unticked file"

  # The first choice has removed the placeholder: the bot's entry is first.
  list=$(tour_list_picture)
  tour_choose_product Home Return
  tour_wait "the check to list the bot's files" tour_list_changed "$list"
  tour_settle "the bot's check"
  listed=$(tour_rows)
  tour_shot 06-bot-checked "the bot's files checked: $listed files listed"

  tour_click "${tour_download[@]}"
  tour_wait "the bot's download to empty the list" tour_rows_are 0
  tour_settle "the bot's download"
  tour_shot 07-bot-downloaded "after Download: nothing left to download"

  echo "Files in the program folder $run/program:"
  python3 demo/verify.py "$run/content" "$run/program" "$tour_product" bot
}
