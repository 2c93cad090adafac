#!/usr/bin/env bash
# The bash completion of vornalt-cli against the program's --help: every
# option the help names, short or long, is completed, and nothing else;
# --color's values are the ones the program takes.
# Usage: completion_test.sh COMPLETION_FILE PROGRAM
source "$(dirname "$0")/../cmake/script_test_support.sh"
completion=$1
program=$2

# shellcheck source=/dev/null
source "$completion"

# complete WORD...: the completions offered for the last word, sorted.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _vornalt_cli
  if [ ${#COMPREPLY[@]} -gt 0 ]; then printf '%s\n' "${COMPREPLY[@]}" | sort; fi
}

# Read off the help text as a person would: the option column of each
# option line (its description may quote other programs' options).
help_options=$("$program" --help |
  sed -nE 's/^  (-[A-Za-z0-9]), (--[a-z][a-z-]*).*/\1\n\2/p; s/^      (--[a-z][a-z-]*).*/\1/p' |
  sort -u)
[ -n "$help_options" ] || fail "no options in the help"
offered=$(complete_words vornalt-cli -)
[ "$offered" == "$help_options" ] ||
  fail "options offered for '-' differ from the help's:$(diff <(echo "$help_options") <(echo "$offered"))"

[ "$(complete_words vornalt-cli -r --ign)" == "--ignore-case" ] || fail "--ign"
[ "$(complete_words vornalt-cli --verbose --find-file)" == "--find-file" ] || fail "--find-file"

# A value is completed from the option before it, in both spellings.
whens=$(complete_words vornalt-cli --color =)
[ "$(complete_words vornalt-cli --color)" == "--color" ] || fail "--color itself"
[ "$whens" == "$(printf 'always\nauto\nnever')" ] || fail "--color= offers: $whens"
[ "$(complete_words vornalt-cli --color = al)" == "always" ] || fail "--color=al"
[ "$(complete_words vornalt-cli --color n)" == "never" ] || fail "--color n"
for when in $whens; do
  "$program" --color="$when" --version >/dev/null || fail "the program refuses --color=$when"
done
if "$program" --color=sometimes --version >/dev/null 2>&1; then
  fail "the program takes any colour, so the check above proves nothing"
fi

# Options that take a value never offer options in its place; files and
# free text are left to the shell.
for option in -m --mask -j --jobs --find-file --replace-file; do
  [ -z "$(complete_words vornalt-cli "$option" -)" ] || fail "options offered as the value of $option"
done
[ -z "$(complete_words vornalt-cli -r foo)" ] || fail "something offered for a positional argument"
echo "completion: $(echo "$help_options" | wc -l) options"
