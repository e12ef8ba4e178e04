#!/usr/bin/env bash
# Builds the site build's and the editor's tests with clang under ThreadSanitizer into build-tsan/
# (or $SOLVANTO_TSAN_BUILD_DIR) and runs the tests that work on the model from two threads: the site
# build on its worker while the main thread repaints and edits, and the build jobs. Arguments replace
# the default test filter (a gtest filter). Not part of CI: a run takes long, and Qt itself is not
# built with the sanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SOLVANTO_TSAN_BUILD_DIR:-$root/build-tsan}
# The gallery test that compares with ImageMagick starts it through QProcess, and clang 14's sanitizer
# aborts in a forked child: it is left out.
filter=${1:-BuildWhileEditing.*:BuildJobs.*:SiteExport.*:SiteWorkers.*:SharedItemsExport.*:PageTurns.*:StyleJournal*:RunClaims*:RunCache*:TextExport.TextsMadeAhead*:PictureExport.*:GalleryExport.*-GalleryExport.SlideShowResizesLargeJpegsAndCopiesTheRest}
export QT_QPA_PLATFORM=offscreen
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"; fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSOLVANTO_SANITIZE_THREAD=ON -DSOLVANTO_BUILD_BENCH=OFF >/dev/null
# The build lists each executable's tests by running it: Qt's start-up is no test of ours.
TSAN_OPTIONS="exitcode=0 report_bugs=0" \
  cmake --build "$build" --parallel "${SOLVANTO_JOBS:-$(nproc)}" --target tests_export tests_editor tests_items

# Every report counts, and the run's exit code says whether there was one.
export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1 history_size=4 suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
status=0
for tests in tests_editor tests_export tests_items; do
  "$build/tests/$tests" --gtest_filter="$filter" || status=$?
done
exit "$status"
