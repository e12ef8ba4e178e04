#!/usr/bin/env bash
# Installs what is missing, checks the layers, builds and runs every test headless. Then builds once
# more with clang under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets included,
# and runs every test there (SOLVANTO_SANITIZER_TESTS=below-windows runs only the tests of the base
# and document layers; SOLVANTO_SANITIZER_TESTS=none skips the stage). Each stage prints how long it
# took. A failing stage does not stop the next one: both test stages always run, and the last line
# sums them up; the exit status fails when either failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SOLVANTO_BUILD_DIR:-$root/build}
asan_build=${SOLVANTO_SANITIZER_BUILD_DIR:-$root/build-asan}
sanitizer_tests=${SOLVANTO_SANITIZER_TESTS:-all}
export QT_QPA_PLATFORM=offscreen
# Chromium's sandbox refuses the super-user, which CI is; the program itself never turns it off.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"; fi

stage_start=0
begin() { stage_start=$SECONDS; echo "== $1 ($(date '+%H:%M:%S'))"; }
end() { echo "== $1 took $((SECONDS - stage_start)) s"; }

begin install
bash "$root/scripts/install.sh"
end install

begin "layer check"
bash "$root/scripts/check-layers.sh"
end "layer check"

begin build
bash "$root/scripts/build.sh"
end build

# What each stage ended with, for the summary: "passed", "failed (...)" or "skipped".
tests_result=skipped
sanitizer_result=skipped
summary() {
  digest "tests" "$build" "$tests_result"
  digest "sanitizer tests" "$asan_build" "$sanitizer_result"
  echo "== summary: tests $tests_result; sanitizer tests $sanitizer_result"
  case "$tests_result $sanitizer_result" in *failed*) return 1 ;; esac
}
# Why the tests of a stage failed, in a few lines each, right above the summary: a run's end is
# what a reader of a long log sees first, and a failure under load is not seen again on demand.
# From ctest's record of the stage's last run: the first lines of each failed test's output that
# say what failed (a check, a sanitizer's report, a time-out).
digest() {
  local stage=$1 dir=$2 result=$3
  # ctest leaves the list of an earlier run's failures where a later run failed none.
  case $result in failed*) ;; *) return 0 ;; esac
  local failed=$dir/Testing/Temporary/LastTestsFailed.log log=$dir/Testing/Temporary/LastTest.log
  [ -s "$failed" ] && [ -f "$log" ] || return 0
  local name
  { cut -d: -f2- "$failed" | head -n 5 || true; } | while IFS= read -r name; do
    echo "== $stage, $name:"
    awk -v name="$name" '
      $0 ~ "^[0-9]+/[0-9]+ Test: " && substr($0, index($0, ": ") + 2) == name { inside = 1; next }
      inside && /^[0-9]+\/[0-9]+ Test: / { exit }
      inside && (/Failure$/ || /^Expected/ || /^  Actual/ || /Which is:/ || /Value of:/ || /actual:/ ||
                 /ERROR: [A-Za-z]+Sanitizer/ || /^SUMMARY: / || /runtime error/ || /[Tt]imeout/ ||
                 /Subprocess/ || /^Test Failed/ || /^C\+\+ exception/ || / in .*\/src\/[^ ]*:[0-9]+/) {
        print "   " substr($0, 1, 240); if (++shown == 6) exit
      }' "$log" || true
  done
}

# How a ctest run ended, from its log: the count of failures, or why it did not run, and how many
# tests were skipped. A test's status is its exit status (tests/TestVerdict.cmake): ctest lists a
# skipped test as "(Skipped)" under "did not run" only when its program ended with the skipped
# status, so what a failing test printed cannot move it into that count.
ctest_result() {
  local status=$1 log=$2
  local skipped
  skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" || true)
  local skips=""
  if [ "${skipped:-0}" != 0 ]; then skips=", $skipped skipped"; fi
  if [ "$status" = 0 ]; then echo "passed${skips:+ (${skips#, })}"; return; fi
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed' "$log" | tail -1 || true)
  if [ -n "$line" ]; then echo "failed (${line#*, }$skips)"; else echo "failed (ctest exit status $status)"; fi
}

begin tests
# The tests that start the real program on a display or a browser take several of ctest's slots
# (tests/TestResources.cmake), so the parallel level is the machine's and they still get their share.
status=0
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600) 2>&1 | tee "$build/ctest.log" || status=$?
tests_result=$(ctest_result "$status" "$build/ctest.log")
end tests

if [ "$sanitizer_tests" = none ]; then summary; exit $?; fi

# The sanitizer build runs its test programs too (to list their tests): with the same options as the
# test stage, so that a library's leak the list names (fontconfig filling a fresh cache) stops none.
# Leaks inside libraries we do not build are listed, with why, in lsan.supp; everything else stops
# the test that meets it.
# Debian's clang 14 runtime mistracks the thread-local blocks that glibc 2.36 hands out to the image
# plugins' libraries through __tls_get_addr: the leak check at a test's end then reads a made-up
# range and dies ("Tracer caught signal 11") after the test passed. Without that tracking those
# blocks are not searched for pointers, which can only report more leaks, never hide one.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
begin "sanitizer build"
if ! { CC=clang CXX=clang++ cmake -S "$root" -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DSOLVANTO_FUZZ=ON -DSOLVANTO_BUILD_BENCH=OFF >/dev/null &&
       cmake --build "$asan_build" --parallel "$(nproc)"; }; then
  end "sanitizer build"
  sanitizer_result="failed (the build)"
  summary
  exit 1
fi
end "sanitizer build"

begin "sanitizer tests"
labels=()
if [ "$sanitizer_tests" != all ]; then labels=(-L '^(base|core|model|site|export|fuzz)$'); fi
status=0
(cd "$asan_build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900 "${labels[@]}") 2>&1 |
  tee "$asan_build/ctest.log" || status=$?
sanitizer_result=$(ctest_result "$status" "$asan_build/ctest.log")
end "sanitizer tests"
summary
