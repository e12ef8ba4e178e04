#!/bin/bash
# The tests of limits (address-space caps, task limits, signals) as a user's machine runs them:
# TMPDIR, HOME and the XDG folders in a fresh private folder (mode 700), beside stress-ng loading
# every core, memory and the disk. Each test runs RUNS times (10 unless given) and stops at its first
# failure; stress-ng is stopped however the run ends.
#
#   scripts/limits_under_load.sh [BUILD_FOLDER] [RUNS] [REGEX]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-10}
regex=${3:-'ShortOfAddressSpace|Signal|TaskLimit|SmallStack|ThreadBudget'}
if ! command -v stress-ng >/dev/null; then
  echo "stress-ng is missing: run scripts/install.sh first." >&2
  exit 2
fi
private=$(mktemp -d)
chmod 700 "$private"
mkdir -p "$private"/{tmp,home,config,cache,data,runtime}
chmod 700 "$private/runtime"
stress-ng --cpu "$(nproc)" --vm 2 --vm-bytes 1G --hdd 1 --timeout 0 --temp-path "$private/tmp" >"$private/stress-ng.log" 2>&1 &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null; rm -rf "$private"' EXIT
status=0
(cd "$build" && env TMPDIR="$private/tmp" HOME="$private/home" XDG_CONFIG_HOME="$private/config" \
   XDG_CACHE_HOME="$private/cache" XDG_DATA_HOME="$private/data" XDG_RUNTIME_DIR="$private/runtime" \
   QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox \
   ctest -R "$regex" --repeat until-fail:"$runs" -j 4 --timeout 900 --output-on-failure) || status=$?
exit "$status"
