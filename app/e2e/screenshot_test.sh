#!/usr/bin/env bash
# Takes a picture of the main dialog with example inputs, as docs/screenshot.png
# shows it: writes QM_SCREENSHOT (default: screenshot.png in the current folder).
source "$(dirname "$0")/lib.sh"

out=${QM_SCREENSHOT:-$PWD/screenshot.png}

# Accepting the disclaimer with a real key press leaves the dialog the active
# window, with its title bar drawn active.
start_program
drive box "$kTitle" $kWaitMs >/dev/null || fail "no disclaimer"
xdotool windowfocus --sync "$(xdotool search --name "^$kTitle\$" | head -1)" key Return
drive dialog $kWaitMs || fail "no main dialog"
drive set $IDC_FIND 'Copyright 2019 Example Ltd.\r\nAll rights reserved.' \
  set $IDC_REPLACE 'Copyright 2026 Example Ltd.\r\nAll rights reserved.' \
  set $IDC_PATH 'C:\\projects\\website' set $IDC_MASK '*.html' check $IDC_SUBDIR 1
window=$(xdotool search --name "^$kTitle\$" | head -1)
[ -n "$window" ] || fail "no X window for the dialog"

readonly kInactiveTitle='srgb(128,128,128)'
title_colour() {
  import -display "$DISPLAY" -window "$window" "png:$out"
  identify -format '%[pixel:p{60,6}]' "$out"
}
poll 10 test "$(title_colour)" != "$kInactiveTitle" || fail "the title bar is drawn inactive"
size=$(identify -format '%wx%h' "$out")
[[ $size =~ ^[0-9]{3}x[0-9]{3}$ ]] || fail "screenshot of $size pixels"
drive click $IDCANCEL
expect_eq "exit code" "$(wait_exit)" 0
echo "$out: $size"
