#!/usr/bin/env bash
# The far FTP upload beside lftp, through tests/publish/delay_proxy.py (every packet of every
# connection held 30 ms each way), both sides on this machine: 1,000 small files and 20 x 5 MiB to
# pyftpdlib, and 1,000 small files to vsftpd behind the same relay. Each case runs three times for
# ours and three times for each lftp `mirror -R --parallel` of 16, 32, 64 and 128; it prints the
# medians, lftp's best count and the ratio of our median to lftp's best median. Takes some minutes.
#
#   scripts/far-ftp-bench.sh [BUILD_DIR] [benchmark filter]
# SOLVANTO_BENCH_FTP_CONNECTIONS=N publishes over N connections instead of the program's default;
# SOLVANTO_BENCH_TRACE=1 prints our protocol log with its times to stderr.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${SOLVANTO_BUILD_DIR:-$root/build}}
filter=${2:-'BM_(Publish1000_Proxy|PublishLarge20_Proxy|Publish1000_VsftpdProxy)(_Baseline)?/'}
bench=$build/bench/PublishVsLftpBench
[ -x "$bench" ] || { echo "no $bench: build the target PublishVsLftpBench first" >&2; exit 1; }
command -v lftp >/dev/null || { echo "lftp is not installed (scripts/install.sh)" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$bench" --benchmark_filter="$filter" | tee "$out" | grep -E '^(TIME|WAITS)' || true
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$out" <<'PY'
import re, sys, statistics, collections
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    m = re.search(r'TIME (BM_\w+) (\S+) ([\d.]+)', line)
    if m:
        runs[(m.group(1), m.group(2))].append(float(m.group(3)))
for case in sorted({c for c, _ in runs}):
    ours = runs.get((case, 'ours'))
    lftp = {who: statistics.median(t) for (c, who), t in runs.items() if c == case and who.startswith('lftp-')}
    line = case + ':'
    if ours:
        line += ' ours %.2f s (median of %d)' % (statistics.median(ours), len(ours))
    if lftp:
        best = min(lftp, key=lftp.get)
        line += '; lftp ' + ', '.join('%s %.2f s' % (w[5:], t) for w, t in sorted(lftp.items(), key=lambda x: int(x[0][5:])))
        line += '; best --parallel=%s' % best[5:]
        if ours:
            line += '; %.2fx its time' % (statistics.median(ours) / lftp[best])
    print(line)
PY
