#!/usr/bin/env bash
# The dialog's keyboard interface with real keystrokes: Enter starts a line
# in the find box and starts the job in the path and mask boxes and on a
# check box, Alt+S
# starts, the limits stop typing at 2048 and 260 characters, Esc closes.
source "$(dirname "$0")/lib.sh"

start_accepted
window=$(xdotool search --name "^$kTitle\$" | head -1)
[ -n "$window" ] || fail "no X window for the dialog"

# Gives the dialog the keyboard again, e.g. after a message box.
focus_dialog() {
  xdotool windowfocus --sync "$window"
}

keys() {
  focus_dialog
  xdotool key --delay 20 "$@"
}

type_text() {
  focus_dialog
  xdotool type --delay 20 "$1"
}

drive wait-focus $IDC_FIND $kWaitMs || fail "the find box has not the focus at start"
type_text 'ab'
keys Return
type_text 'cd'
drive wait-text $IDC_FIND 'ab\r\ncd' $kWaitMs || fail "Enter in the find box"

drive set $IDC_PATH "$(escaped_path "$work/missing")" set $IDC_MASK '*.*'
for mnemonic in alt+p alt+m; do
  keys $mnemonic
  case $mnemonic in
    alt+p) drive wait-focus $IDC_PATH $kWaitMs || fail "Alt+P" ;;
    alt+m) drive wait-focus $IDC_MASK $kWaitMs || fail "Alt+M" ;;
  esac
  keys Return
  answer_box '0 files found.\r0 replacements in 0 files.'
done

keys alt+s
answer_box '0 files found.\r0 replacements in 0 files.'

# Alt+I ticks the check box and moves the focus there; Enter then starts.
keys alt+i
drive wait-focus $IDC_SUBDIR $kWaitMs || fail "Alt+I"
expect_eq "subfolder box after Alt+I" "$(drive checked $IDC_SUBDIR)" 1
keys Return
answer_box '0 files found.\r0 replacements in 0 files.'

# Typing stops at the limits; text set from outside is not limited, so the
# boxes start one short of full. The job that Alt+S starts afterwards shows
# that every key typed before it has been handled.
full_find="$(printf 'f%.0s' $(seq 2047))x"
full_path="$(printf 'p%.0s' $(seq 259))x"
drive set $IDC_FIND "${full_find%x}" set $IDC_PATH "${full_path%x}"
keys alt+f ctrl+End
type_text 'xyz'
keys alt+p End
type_text 'xyz'
keys alt+s
answer_box '0 files found.\r0 replacements in 0 files.'
expect_eq "find box at its limit" "$(drive get $IDC_FIND)" "$full_find"
expect_eq "path box at its limit" "$(drive get $IDC_PATH)" "$full_path"

keys Escape
expect_eq "exit code after Esc" "$(wait_exit)" 0
