#!/bin/bash
# solvanto --build of galleries of large photos and every item kind under every cap on the address
# space from 275 to 600 MB in steps of 25, RUNS runs each (4 unless given): each run must end in its
# time with the site, or with status 1 and its reason in words, never by a signal and with no build
# folder left. Prints a line per cap with how many runs built the site; fails when a run did not end
# so. The test CommandLine.EveryKindAndGalleriesShortOfAddressSpaceEndWithTheSiteOrAReasonInWords
# runs a few of these caps on every test run.
#
#   bench/address_space_sweep.sh [BUILD_FOLDER] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-4}
tests="$build/tests/tests_app"
if [ ! -x "$tests" ]; then
  echo "No test program at $tests: build the target tests_app first." >&2
  exit 2
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
SOLVANTO_ADDRESS_SPACE_SWEEP=$runs "$tests" \
  --gtest_filter='CommandLine.EveryKindAndGalleriesShortOfAddressSpaceEndWithTheSiteOrAReasonInWords' >"$log" 2>&1 || status=$?
grep -E '^SWEEP |Failure|^\[  (PASSED|FAILED) ' "$log" || true
exit "$status"
