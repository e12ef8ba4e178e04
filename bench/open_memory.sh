#!/bin/bash
# The program's memory with the 10,000-page project of BM_OpenToPaintedList10000 open: the real
# program (BUILD/solvanto FILE) on a display of its own (xvfb-run), read from
# /proc/<pid>/status once its layout report says the project's pages are listed and the fit of
# the rest ended, and the program has used no processor time for a few tenths of a second. "cold"
# starts each run with an empty cache folder (no measures.bin), "warm" with the one a first run
# left. Prints one line per run: mode, VmRSS and VmHWM in MiB, load average.
#
#   bench/open_memory.sh [BUILD_FOLDER] [RUNS] [cold|warm|both] [PROJECT_FILE]
#
# Without PROJECT_FILE the benchmark program writes the project (SOLVANTO_BENCH_KEEP=1) and the
# script removes it at its end.
set -euo pipefail
build=${1:-build}
runs=${2:-3}
modes=${3:-both}
project=${4:-}
program="$build/solvanto"
if [ ! -x "$program" ]; then
  echo "No program at $program: build it first." >&2
  exit 2
fi
work=$(mktemp -d)
made=""
cleanup() {
  [ -n "$made" ] && rm -rf "$(dirname "$made")"
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "$project" ]; then
  bench="$build/bench/EditorProjectListBench"
  if [ ! -x "$bench" ]; then
    echo "No benchmark program at $bench to write the project with: build it first." >&2
    exit 2
  fi
  kept=$(SOLVANTO_BENCH_KEEP=1 QT_QPA_PLATFORM=offscreen "$bench" \
           --benchmark_filter='^BM_OpenToPaintedList10000/' 2>&1 >/dev/null | sed -n 's/^kept //p' | head -n 1)
  if [ -z "$kept" ] || [ ! -f "$kept" ]; then
    echo "The benchmark program kept no project." >&2
    exit 1
  fi
  project=$kept
  made=$kept
fi

# The clock ticks of processor time the process has used so far (user and system).
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo gone; }
field() { awk -v k="$2:" '$1 == k { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# One run with the cache folder $1; prints "VmRSS VmHWM" or fails with the reason.
run_once() {
  local cache=$1 out="$work/out" pidfile="$work/pid" pid=""
  rm -f "$out" "$pidfile"
  mkdir -p "$cache" "$work/config" "$work/data" "$work/runtime"
  chmod 700 "$work/runtime"
  # A folder of its own for the program's one-instance socket: a program running elsewhere would
  # be handed the file instead.
  XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME=$cache XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    LANG=C.UTF-8 SOLVANTO_PRINT_LAYOUT=1 \
    xvfb-run -a -s "-screen 0 1600x1000x24" \
    sh -c 'echo $$ > "$1"; exec "$2" "$3"' run "$pidfile" "$program" "$project" >"$out" 2>"$work/err" &
  local runner=$!
  local deadline=$((SECONDS + 300))
  while [ -z "$pid" ]; do
    [ -s "$pidfile" ] && pid=$(cat "$pidfile")
    [ $SECONDS -gt $deadline ] && { echo "the program did not start" >&2; return 1; }
    sleep 0.1
  done
  # The report that lists the pages with the fit ended.
  until grep -q '"fitting":false.*"pages":\[{\|"pages":\[{.*"fitting":false' "$out" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null; then echo "the program ended: $(tail -n 3 "$work/err")" >&2; return 1; fi
    [ $SECONDS -gt $deadline ] && { echo "no report of the fit's end" >&2; kill "$pid"; return 1; }
    sleep 0.1
  done
  # Idle: no processor time used over three samples in a row.
  local last now still=0
  last=$(ticks "$pid")
  while [ $still -lt 3 ]; do
    sleep 0.2
    now=$(ticks "$pid")
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$now
    [ $SECONDS -gt $deadline ] && break
  done
  echo "$(field "$pid" VmRSS) $(field "$pid" VmHWM)"
  kill "$pid" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
}

for mode in cold warm; do
  [ "$modes" = both ] || [ "$modes" = "$mode" ] || continue
  warm="$work/warm-cache"
  if [ "$mode" = warm ] && [ ! -d "$warm" ]; then
    run_once "$warm" >/dev/null
  fi
  for ((i = 1; i <= runs; ++i)); do
    if [ "$mode" = cold ]; then
      cache="$work/cold-cache"
      rm -rf "$cache"
    else
      cache=$warm
    fi
    figures=$(run_once "$cache")
    read -r rss hwm <<<"$figures"
    echo "$mode VmRSS ${rss} MiB VmHWM ${hwm} MiB load $(cut -d' ' -f1-3 /proc/loadavg)"
  done
done
