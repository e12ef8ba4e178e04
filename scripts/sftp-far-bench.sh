#!/usr/bin/env bash
# The SFTP upload of 1,000 small files beside rsync -a over ssh (compression off, whole files, as
# rsync sends a first upload), both to the same private sshd through the relay that holds every
# segment 30 ms each way, in one run: medians of 3 rounds each, ours and rsync by turns. Over four
# sessions and over the program's default count. Takes a few minutes and needs root (the sshd runs
# in a mount namespace of its own). Usage: scripts/sftp-far-bench.sh [BUILD_DIR]
# With SOLVANTO_BENCH_TRACE=1 each of our runs prints its protocol, every line with its time: where
# the time of a run goes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target PublishSftpVsOpenSshBench >/dev/null
"$build/bench/PublishSftpVsOpenSshBench" --benchmark_filter='^BM_Rsync1000_S(4|Default)_Far' | grep -a -A1 -E '(RATIO|SESSIONS) '
