# Shared by the end-to-end tests; sourced, not run.
#
# Gives each test its own Xvfb on a free display and the shared end-to-end
# Wine prefix with a running wine server and no stored settings, and stops
# all of it, every Wine process of the prefix included, when the test ends.
# Waits poll with a bound; a test that waits in vain fails.
#
# Environment (set by CTest): QM_E2E_PREFIX, QM_VORNALT, QM_VORNALT_FAULT,
# QM_DRIVER, QM_NM.
set -euo pipefail

export WINEPREFIX=$QM_E2E_PREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='

readonly kKey='HKCU\Software\vornalt'
readonly kTitle=Quillmend
readonly kWaitMs=15000
readonly IDOK=1 IDCANCEL=2 IDYES=6 IDNO=7
# The dialog's control ids, IDC_FIND and the rest, as the program has them.
eval "$(sed -n 's/^#define \(IDC_[A-Z]*\) \([0-9]*\)$/readonly \1=\2/p' \
  "$(dirname "${BASH_SOURCE[0]}")/../../resources/resource_ids.h")"
[ -n "${IDC_FIND:-}" ] || { echo "no control ids in resources/resource_ids.h" >&2; exit 1; }

work=$(mktemp -d /tmp/qm-e2e.XXXXXX)
xvfb_pid=
server_started=

cleanup() {
  local status=$?
  if [ -n "$server_started" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# poll SECONDS COMMAND...: runs COMMAND until it succeeds, at most SECONDS long.
poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

expect_eq() {  # WHAT ACTUAL EXPECTED
  [ "$2" == "$3" ] || fail "$1: got \"$2\", expected \"$3\""
}

start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  poll 20 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=:$(cat "$work/display")
}

start_wine() {
  server_started=1
  wineserver -p
  wineboot >/dev/null 2>&1
  wine reg delete "$kKey" /f >/dev/null 2>&1 || true
}

drive() {
  wine "$QM_DRIVER" "$@"
}

# start_program [EXE]: runs the program in the background; wait_exit gives its exit code.
start_program() {
  rm -f "$work/exit"
  (
    set +e
    wine "${1:-$QM_VORNALT}" >/dev/null 2>&1
    echo $? >"$work/exit.new"
    mv "$work/exit.new" "$work/exit"
  ) &
}

wait_exit() {
  poll 30 test -s "$work/exit" || fail "the program did not end"
  cat "$work/exit"
}

# The program's stored values, one "name=value" line each, sorted; nothing
# when the key is missing.
stored_values() {
  wine reg query "$kKey" 2>/dev/null | tr -d '\r' |
    sed -n 's/^    \([a-z]*\)    REG_SZ    \(.*\)$/\1=\2/p; s/^    \([a-z]*\)    REG_SZ$/\1=/p' | sort
}

stored() {  # NAME: the stored value of NAME
  stored_values | sed -n "s/^$1=//p"
}

key_exists() {
  wine reg query "$kKey" >/dev/null 2>&1
}

store() {  # NAME VALUE
  wine reg add "$kKey" /v "$1" /d "$2" /f >/dev/null 2>&1
}

# Starts the program with the disclaimer already accepted and waits for its dialog.
start_accepted() {
  store acceptconditions 1
  start_program "$@"
  drive dialog $kWaitMs || fail "no main dialog"
}

# The Windows name of a Linux path (Wine's drive Z: is the root).
windows_path() {
  echo "Z:${1//\//\\}"
}

# The same, escaped for the driver's TEXT arguments.
escaped_path() {
  local path
  path=$(windows_path "$1")
  echo "${path//\\/\\\\}"
}

# answer_box TEXT [BUTTON]: waits for the program's message box, checks its
# text (escaped: \r for a carriage return) and presses BUTTON (default OK).
answer_box() {
  local text
  text=$(drive box "$kTitle" $kWaitMs) || fail "no message box, expected \"$1\""
  expect_eq "message box" "$text" "$1"
  drive answer "$kTitle" "${2:-$IDOK}"
}

start_display
start_wine
