#!/usr/bin/env bash
# The man page of vornalt-cli against the program: it names the program's
# version and every option of its --help, each with the help's description.
# Usage: man_test.sh MANPAGE.gz PROGRAM
source "$(dirname "$0")/../cmake/script_test_support.sh"
manpage=$1
program=$2

# The page's text with roff's escaped dashes and backslashes as plain ones.
page=$(zcat "$manpage" | sed 's/\\-/-/g; s/\\e/\\/g')
# The same without its changes of font, as a reader sees it.
text=$(sed 's/\\f[BIRP]//g; s/\\[,/]//g' <<<"$page")
version=$("$program" --version)
grep -q "^\.TH VORNALT-CLI \"1\" .* \"$version\"" <<<"$page" || fail "the page is not of $version"

options=$("$program" --help | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | sed 's/^[ ,]//' | sort -u)
[ -n "$options" ] || fail "no options in the help"
for option in $options; do
  grep -qE "\\\\fB$option\\\\fR" <<<"$page" || fail "the page does not name $option"
done

# Each option line of the help is followed by its description on the page.
"$program" --help | sed -n 's/^  [ -][-A-Za-z, ]*[ =]*[A-Z]* \{2,\}\([a-z].*\)$/\1/p' |
  while IFS= read -r description; do
    grep -qF -- "$description" <<<"$text" || fail "the page lacks \"$description\""
  done
echo "man page: $(wc -w <<<"$options") options"
