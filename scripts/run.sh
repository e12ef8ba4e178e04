#!/usr/bin/env bash
# Installs what is missing, builds and starts Solvanto.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install.sh"
bash "$root/scripts/build.sh"
build=${SOLVANTO_BUILD_DIR:-$root/build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$build/solvanto" "$@"
fi
exec "$build/solvanto" "$@"
