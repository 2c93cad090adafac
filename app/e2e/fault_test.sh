#!/usr/bin/env bash
# An error that no code handles inside a job: the test build of the program
# raises a fault when the find text names one. Each must end in one
# "Unhandled exception" box naming the faulting code address and the error,
# then exit code 255 with the settings of that run not saved.
source "$(dirname "$0")/lib.sh"

# Address of a function of the test build, as the report writes it.
address_of() {  # SYMBOL OFFSET
  local base
  base=$("$QM_NM" "$QM_VORNALT_FAULT" | awk -v s="_$1" '$3 == s { print $1 }')
  [ -n "$base" ] || fail "no symbol $1 in the test build"
  printf '%08X' $((0x$base + $2))
}

run_fault() {  # FIND-TEXT REPORT-PATTERN (an extended regular expression)
  start_accepted "$QM_VORNALT_FAULT"
  drive set $IDC_FIND "$1" set $IDC_PATH "$(escaped_path "$work")" set $IDC_MASK '*.none' \
    click $IDOK
  local report
  report=$(drive box 'Unhandled exception' $kWaitMs) || fail "no report for $1"
  [[ $report =~ ^$2$ ]] || fail "report for $1: \"$report\", expected /$2/"
  expect_eq "owner of the report for $1" "$(drive owner 'Unhandled exception')" none
  drive answer 'Unhandled exception' $IDOK
  expect_eq "exit code after $1" "$(wait_exit)" 255
  expect_eq "stored find after $1" "$(stored find)" "stored"
}

store find stored
run_fault '#fault:access' "at $(address_of QmFaultAccess 0) -> ACCESS_VIOLATION"
run_fault '#fault:divide' "at $(address_of QmFaultDivide 2) -> DIVIDE_BY_ZERO"
run_fault '#fault:illegal' "at $(address_of QmFaultIllegal 0) -> C000001D"
# The report names the x87 division itself (offset 18), not the fwait where it surfaces.
run_fault '#fault:float' "at $(address_of QmFaultFloatDivide 18) -> DIVIDE_BY_ZERO"
run_fault '#fault:stack' 'at [0-9A-F]{8} -> STACK_OVERFLOW'
run_fault '#fault:throw' 'at [0-9A-F]{8} -> test fault thrown by the job'

# The same build without a trigger runs the job and exits normally.
start_accepted "$QM_VORNALT_FAULT"
drive set $IDC_FIND 'nothing' set $IDC_PATH "$(escaped_path "$work")" set $IDC_MASK '*.none' \
  click $IDOK
answer_box '0 files found.\r0 replacements in 0 files.'
drive click $IDCANCEL
expect_eq "exit code without a fault" "$(wait_exit)" 0
expect_eq "stored find without a fault" "$(stored find)" "nothing"
