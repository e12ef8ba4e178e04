#!/usr/bin/env bash
# Runs the test suite on 1, 2, 3, 4, 6 and 8 processors (taskset) and on the whole machine, each
# run with as many ctest slots as its processors: a bound that holds only on the processor count it
# was written on fails here. Usage: scripts/taskset-sweep.sh [BUILD_DIR] [CTEST ARGUMENTS...]
# (for instance `-LE display` or `-R '^export\.'`). Each run's log is BUILD_DIR/taskset-SET.log; the
# last lines sum them up, and the status fails when any run failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
export QT_QPA_PLATFORM=offscreen
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"; fi
machine=$(nproc --all)
results=()
status=0
for set in 0 0-1 0-2 0-3 0-5 0-7 all; do
  if [ "$set" = all ]; then
    count=$(nproc)
    run=()
  else
    count=$(( ${set#*-} + 1 ))
    [ "$count" -le "$machine" ] || continue
    run=(taskset -c "$set")
  fi
  log="$build/taskset-$set.log"
  echo "== processors $set ($count slots, $(date '+%H:%M:%S'))"
  (cd "$build" && "${run[@]}" ctest --output-on-failure --parallel "$count" --timeout 600 "$@") >"$log" 2>&1
  code=$?
  line=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)
  results+=("processors $set: ${line:-ctest exit status $code}")
  [ "$code" = 0 ] || status=1
done
printf '%s\n' "${results[@]}"
exit $status
