#!/usr/bin/env bash
# What Close saves: the settings as the last Start left them, not text typed
# since; a cancelled folder picker changes neither the path box nor the path;
# a folder chosen in the picker is saved even without a Start.
source "$(dirname "$0")/lib.sh"

store find 'stored find'
store replace 'stored replace'
store path 'C:\stored'
store mask '*.stored'
store subdir 1
store casesensitive 1
start_accepted
expect_eq "find box" "$(drive get $IDC_FIND)" "stored find"
expect_eq "replace box" "$(drive get $IDC_REPLACE)" "stored replace"
expect_eq "path box" "$(drive get $IDC_PATH)" 'C:\\stored'
expect_eq "mask box" "$(drive get $IDC_MASK)" "*.stored"
expect_eq "subfolder box" "$(drive checked $IDC_SUBDIR)" 1
expect_eq "case box" "$(drive checked $IDC_CASESENSITIVE)" 1

drive click $IDC_BROWSE
drive answer 'Browse for Folder' $IDCANCEL || fail "no folder picker"
drive gone 0 2>/dev/null && fail "the dialog went away"
drive wait-text $IDC_PATH 'C:\\stored' $kWaitMs || fail "the path box changed"

drive set $IDC_FIND 'typed find' set $IDC_REPLACE 'typed replace' set $IDC_PATH 'C:\\typed' \
  set $IDC_MASK '*.typed' check $IDC_SUBDIR 0 check $IDC_CASESENSITIVE 0 click $IDCANCEL
expect_eq "exit code" "$(wait_exit)" 0
expect_eq "stored values" "$(stored_values | tr '\n' ' ')" \
  'acceptconditions=1 casesensitive=1 find=stored find mask=*.stored path=C:\stored replace=stored replace subdir=1 '

# A folder chosen in the picker is saved at Close without a Start. Confirmed
# at once, the picker chooses its root: the desktop folder.
start_accepted
drive click $IDC_BROWSE
drive answer 'Browse for Folder' $IDOK || fail "no folder picker"
poll 15 test "$(drive get $IDC_PATH)" != 'C:\\stored' || fail "the chosen folder is not shown"
chosen=$(drive get $IDC_PATH)
[[ $chosen =~ ^C:\\\\users\\\\[^\\]+\\\\Desktop$ ]] || fail "chosen folder: $chosen"
drive click $IDCANCEL
expect_eq "exit code after Browse" "$(wait_exit)" 0
expect_eq "stored path after Browse" "$(stored path)" "${chosen//\\\\/\\}"
expect_eq "stored find after Browse" "$(stored find)" "stored find"
