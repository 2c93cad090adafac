#!/usr/bin/env bash
# First start with nothing stored: the disclaimer; No ends the program with
# nothing saved and asks again next time; Yes opens the dialog with the
# defaults; closing it saves all seven values and the disclaimer is not
# asked again, unless the stored flag is something other than "1".
source "$(dirname "$0")/lib.sh"

disclaimer='This program is free software and comes without \r\nany warranty, express or implied, not even of \r\nfitness for a particular purpose. It rewrites files \r\nin place and keeps no backup: copy your data first.\r\nThe authors accept no liability for any loss or \r\ndamage from its use.\r\n\r\nDo you accept these conditions? Choose Yes to go on.'

start_program
expect_eq "owner of the disclaimer" "$(drive owner "$kTitle")" none
answer_box "$disclaimer" $IDNO
expect_eq "exit code after No" "$(wait_exit)" 0
key_exists || fail "the settings key was not created"
expect_eq "values stored after No" "$(stored_values)" ""

start_program
answer_box "$disclaimer" $IDYES
drive dialog $kWaitMs || fail "no main dialog after Yes"
expect_eq "find box" "$(drive get $IDC_FIND)" ""
expect_eq "replace box" "$(drive get $IDC_REPLACE)" ""
expect_eq "path box" "$(drive get $IDC_PATH)" ""
expect_eq "mask box" "$(drive get $IDC_MASK)" "*.*"
expect_eq "case box" "$(drive checked $IDC_CASESENSITIVE)" 0
expect_eq "subfolder box" "$(drive checked $IDC_SUBDIR)" 0
drive wait-focus $IDC_FIND $kWaitMs || fail "the find box has not the focus"
drive click $IDCANCEL
expect_eq "exit code after Close" "$(wait_exit)" 0
expect_eq "values stored after Close" "$(stored_values | tr '\n' ' ')" \
  "acceptconditions=1 casesensitive=0 find= mask=*.* path= replace= subdir=0 "

# Accepted once: the dialog comes without the disclaimer. The close box
# closes it as the Close button does.
start_program
drive dialog $kWaitMs || fail "no main dialog at the second start"
drive close
expect_eq "exit code at the second start" "$(wait_exit)" 0
expect_eq "acceptconditions after the close box" "$(stored acceptconditions)" 1

# Only the text "1" counts as accepted.
store acceptconditions yes
start_program
answer_box "$disclaimer" $IDNO
expect_eq "exit code after No" "$(wait_exit)" 0
expect_eq "acceptconditions after No" "$(stored acceptconditions)" yes
