# What the shell test scripts share; sourced, not run: strict mode, a scratch
# folder of their own that goes when they end, and fail.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
