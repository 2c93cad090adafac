#!/usr/bin/env bash
# vornalt-cli.exe on a real console. Wine has consoles with code pages only
# on a display, so the console test of cli_names_win32_tests runs here on an
# Xvfb of its own (the end-to-end tests' display and prefix), and must run,
# not be skipped. Environment (set by CTest): QM_E2E_PREFIX, QM_NAMES_TESTS.
source "$(dirname "$0")/../app/e2e/lib.sh"

wine "$QM_NAMES_TESTS" --gtest_filter='NamesWin32.OnAConsole*' >"$work/console.txt" 2>&1 ||
  fail "the console test failed: $(tr -d '\r' <"$work/console.txt")"
grep -q 'SKIPPED' "$work/console.txt" && fail "the console test was skipped"
grep -q 'PASSED  \] 1 test' "$work/console.txt" || fail "the console test did not run"
exit 0
