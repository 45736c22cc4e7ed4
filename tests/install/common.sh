# Shared by the install tests: a temporary folder removed at the end, the
# user's folders pointed into it, and a failure that says what went wrong.
set -euo pipefail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vistrell-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_STATE_HOME=$scratch/state XDG_CONFIG_HOME=$scratch/config \
  XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
unset VISTRELL_DATA_DIR
mkdir -p "$HOME"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
finish() { [ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }; }
need() { command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed"; exit 77; }; }
