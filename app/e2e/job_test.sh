#!/usr/bin/env bash
# A job on a real folder tree with a find block of two lines: the report, the
# bytes of the files, the untouched file's modification time, the subfolder
# switch; then a folder that does not exist reports 0 0 0.
source "$(dirname "$0")/lib.sh"

tree=$work/tree
mkdir -p "$tree/sub"
printf 'alpha\r\nbeta\r\ngamma\r\nbeta\r\ngamma\r\nbeta\ngamma\r\n' >"$tree/two.txt"
printf 'beta\r\nGAMMA\r\n' >"$tree/upper.txt"
printf 'nothing to see here\r\n' >"$tree/none.txt"
printf 'beta\r\ngamma\r\n' >"$tree/other.dat"
printf 'beta\r\ngamma\r\n' >"$tree/sub/deep.txt"
touch -d '2020-01-02 03:04:05' "$tree/none.txt"
untouched_mtime=$(stat -c %y "$tree/none.txt")

start_accepted
drive set $IDC_FIND 'beta\r\ngamma' set $IDC_REPLACE 'X\r\nY\r\nZ' \
  set $IDC_PATH "$(escaped_path "$tree")" set $IDC_MASK '*.txt' \
  check $IDC_CASESENSITIVE 1 click $IDOK
answer_box '3 files found.\r2 replacements in 1 files.'
expect_eq "two.txt" "$(od -An -c "$tree/two.txt" | tr -s ' \n' ' ')" \
  "$(printf 'alpha\r\nX\r\nY\r\nZ\r\nX\r\nY\r\nZ\r\nbeta\ngamma\r\n' | od -An -c | tr -s ' \n' ' ')"
expect_eq "upper.txt, case-sensitive" "$(cat "$tree/upper.txt")" "$(printf 'beta\r\nGAMMA\r\n')"
expect_eq "none.txt modification time" "$(stat -c %y "$tree/none.txt")" "$untouched_mtime"
expect_eq "other.dat, outside the mask" "$(cat "$tree/other.dat")" "$(printf 'beta\r\ngamma\r\n')"

# Without regard to case, with subfolders.
drive check $IDC_CASESENSITIVE 0 check $IDC_SUBDIR 1 click $IDOK
answer_box '4 files found.\r2 replacements in 2 files.'
expect_eq "upper.txt" "$(cat "$tree/upper.txt")" "$(printf 'X\r\nY\r\nZ\r\n')"
expect_eq "sub/deep.txt" "$(cat "$tree/sub/deep.txt")" "$(printf 'X\r\nY\r\nZ\r\n')"
expect_eq "none.txt modification time" "$(stat -c %y "$tree/none.txt")" "$untouched_mtime"

drive set $IDC_PATH "$(escaped_path "$work/missing")" click $IDOK
answer_box '0 files found.\r0 replacements in 0 files.'

drive click $IDCANCEL
expect_eq "exit code" "$(wait_exit)" 0
expect_eq "stored path" "$(stored path)" "$(windows_path "$work/missing")"
expect_eq "stored mask" "$(stored mask)" "*.txt"
expect_eq "stored subdir" "$(stored subdir)" 1
expect_eq "stored casesensitive" "$(stored casesensitive)" 0
