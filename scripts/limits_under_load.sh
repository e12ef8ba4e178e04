#!/bin/bash
# The tests of limits (address-space caps, task limits, signals) as a user's machine runs them:
# TMPDIR, HOME and the XDG folders in a fresh private folder (mode 700), beside stress-ng loading
# every core, memory and the disk. Each test runs RUNS times (10 unless given) and stops at its first
# failure; stress-ng is stopped however the run ends, and ends by itself after LOAD_SECONDS (eight
# hours unless given) should this script be killed.
#
#   scripts/limits_under_load.sh [BUILD_FOLDER] [RUNS] [TESTS] [PARALLEL]
#
# TESTS is a regular expression of test names (the tests of limits unless given), or "starts" for
# every test that starts the program, a browser or a server (the label tests/TestResources.cmake
# gives them), or "label:NAME" for the tests of another label. PARALLEL is ctest's level (4).
# STRESS_CPUS is the number of processors stress-ng loads (every one unless given), for a machine
# others share.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-10}
tests=${3:-'ShortOfAddressSpace|Signal|TaskLimit|SmallStack|ThreadBudget'}
parallel=${4:-4}
load_seconds=${LOAD_SECONDS:-28800}
case "$tests" in
  starts) select=(-L '^starts$') ;;
  label:*) select=(-L "^${tests#label:}\$") ;;
  *) select=(-R "$tests") ;;
esac
if ! command -v stress-ng >/dev/null; then
  echo "stress-ng is missing: run scripts/install.sh first." >&2
  exit 2
fi
private=$(mktemp -d)
chmod 700 "$private"
mkdir -p "$private"/{tmp,home,config,cache,data,runtime}
chmod 700 "$private/runtime"
stress-ng --cpu "${STRESS_CPUS:-$(nproc)}" --vm 2 --vm-bytes 1G --hdd 1 --timeout "$load_seconds" --temp-path "$private/tmp" >"$private/stress-ng.log" 2>&1 &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null; rm -rf "$private"' EXIT
status=0
(cd "$build" && env TMPDIR="$private/tmp" HOME="$private/home" XDG_CONFIG_HOME="$private/config" \
   XDG_CACHE_HOME="$private/cache" XDG_DATA_HOME="$private/data" XDG_RUNTIME_DIR="$private/runtime" \
   QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox \
   ctest "${select[@]}" --repeat until-fail:"$runs" -j "$parallel" --timeout 900 --output-on-failure) || status=$?
exit "$status"
