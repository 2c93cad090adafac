#!/usr/bin/env bash
# The zip for Windows holds exactly the two programs, the README and the
# license, in one folder. Its programs are the ones built and tested here,
# byte for byte, and pass the same checks side by side with them: 32-bit
# Windows programs of subsystem version 4.0 that import system libraries
# only, and vornalt-cli.exe runs a job under Wine. The zip is unpacked into
# FOLDER, where the end-to-end job test takes vornalt.exe from.
# Usage: zip_test.sh ZIP FOLDER BUILD_DIR SOURCE_DIR OBJDUMP
source "$(dirname "$0")/../cmake/script_test_support.sh"
zip=$1
folder=$2
build=$3
source=$4
objdump=$5
name=$(basename "$zip" .zip)
version=$(sed 's/^quillmend-\(.*\)-win32$/\1/' <<<"$name")
expected=$(printf '%s\n' "$name/LICENSE.txt" "$name/README.md" "$name/vornalt-cli.exe" \
  "$name/vornalt.exe")
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
[ "$listed" == "$expected" ] || fail "the zip holds:"$'\n'"$listed"

rm -rf "$folder"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder"
unpacked=$folder/$name
cmp "$unpacked/README.md" "$source/README.md" || fail "README.md is not the README"
cmp "$unpacked/LICENSE.txt" "$source/LICENSE" || fail "LICENSE.txt is not the license"
for program in vornalt.exe vornalt-cli.exe; do
  cmp "$unpacked/$program" "$build/$program" || fail "$program is not the one built and tested"
done

# check_program EXE SUBSYSTEM: the file's make, and what it needs to start.
check_program() {
  local headers
  headers=$("$objdump" -p "$1")
  grep -q 'file format pei-i386' <<<"$headers" || fail "$1 is not a 32-bit Windows program"
  grep -qE "^Subsystem[[:space:]]+0*$2[[:space:]]" <<<"$headers" || fail "$1: subsystem is not $2"
  grep -qE '^MajorSubsystemVersion[[:space:]]+4$' <<<"$headers" || fail "$1: not subsystem 4.0"
  grep -qE '^MinorSubsystemVersion[[:space:]]+0$' <<<"$headers" || fail "$1: not subsystem 4.0"
  local dll
  for dll in $(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:lower:]' '[:upper:]'); do
    case $dll in
      ADVAPI32.DLL | COMCTL32.DLL | KERNEL32.DLL | MSVCRT.DLL | OLE32.DLL | SHELL32.DLL | USER32.DLL) ;;
      *) fail "$1 imports $dll, which Windows does not bring" ;;
    esac
  done
}

# check_cli EXE: its version, and a small job on a real folder. Wine's output
# goes to files: a Wine helper may hold a pipe open after the program ends.
check_cli() {
  local work=$scratch/job
  rm -rf "$work"
  mkdir -p "$work"
  printf 'hello world, hello\r\n' >"$work/a.txt"
  "$source/tools/wine-run" "$1" --version >"$scratch/version" 2>/dev/null </dev/null ||
    fail "$1 --version failed"
  [ "$(tr -d '\r' <"$scratch/version")" == "vornalt-cli $version" ] ||
    fail "$1 --version says: $(cat "$scratch/version")"
  "$source/tools/wine-run" "$1" hello bye "Z:${work//\//\\}" >"$scratch/out" 2>"$scratch/err" \
    </dev/null || fail "$1: the job failed: $(cat "$scratch/err")"
  [ "$(tr -d '\r' <"$scratch/out")" == $'1 files found.\n2 replacements in 1 files.' ] ||
    fail "$1 reports: $(cat "$scratch/out")"
  [ "$(cat "$work/a.txt")" == $'bye world, bye\r' ] || fail "$1 wrote: $(cat "$work/a.txt")"
}

for where in "$unpacked" "$build"; do
  check_program "$where/vornalt.exe" 2
  check_program "$where/vornalt-cli.exe" 3
  check_cli "$where/vornalt-cli.exe"
done
echo "zip: $(wc -l <<<"$listed") files, programs as built"
