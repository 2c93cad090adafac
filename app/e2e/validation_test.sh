#!/usr/bin/env bash
# The Start command's checks, in their order, with their messages and the
# focus after them; a failed check still copies the controls into the
# settings, so clearing the find box and closing stores an empty find text.
source "$(dirname "$0")/lib.sh"

store find stored
store path 'C:\stored'
start_accepted

drive set $IDC_FIND '' set $IDC_PATH '' set $IDC_MASK '' click $IDOK
expect_eq "owner of the message" "$(drive owner "$kTitle")" dialog
answer_box 'Enter find string.'
drive wait-focus $IDC_FIND $kWaitMs || fail "focus after the find message"

drive set $IDC_FIND 'x' click $IDOK
answer_box 'Enter or browse for path.'
drive wait-focus $IDC_PATH $kWaitMs || fail "focus after the path message"

drive set $IDC_PATH "$(escaped_path "$work/missing")" click $IDOK
answer_box 'Enter file mask, e.g. *.txt.'
drive wait-focus $IDC_MASK $kWaitMs || fail "focus after the mask message"

# Blanks are a find text; an empty replace text is allowed.
drive set $IDC_FIND '   ' set $IDC_REPLACE '' set $IDC_MASK '*.*' click $IDOK
answer_box '0 files found.\r0 replacements in 0 files.'

drive set $IDC_FIND '' click $IDOK
answer_box 'Enter find string.'
drive click $IDCANCEL
expect_eq "exit code" "$(wait_exit)" 0
expect_eq "stored find" "$(stored find)" ""
expect_eq "stored path" "$(stored path)" "$(windows_path "$work/missing")"
expect_eq "stored mask" "$(stored mask)" "*.*"
