#!/usr/bin/env bash
# A build that cannot find Qt 6 stops with a message naming it, instead of
# leaving the desktop program out unseen; -DQM_DESKTOP=OFF builds without it,
# with a warning.
# Usage: without_qt_test.sh SOURCE_DIR
source "$(dirname "$0")/../../cmake/script_test_support.sh"
source=$1
build=$scratch/build
mkdir "$build"

configure() {
  cmake -S "$source" -B "$build" -G Ninja -DQM_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON "$@" \
    >"$build/log" 2>&1
}

if configure; then
  fail "the build was configured without Qt 6"
fi
grep -q "Qt 6 (Widgets) was not found" "$build/log" || fail "no word of Qt 6:"$'\n'"$(cat "$build/log")"

rm -rf "${build:?}"/*
configure -DQM_DESKTOP=OFF || fail "QM_DESKTOP=OFF does not configure:"$'\n'"$(cat "$build/log")"
grep -q "the desktop program vornalt and its tests are not built" "$build/log" ||
  fail "no warning that vornalt is left out"
