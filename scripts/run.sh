#!/usr/bin/env bash
# Installs what is missing, builds and starts Solvanto.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install.sh"
bash "$root/scripts/build.sh"
build=${SOLVANTO_BUILD_DIR:-$root/build}
# The preview's web engine refuses to start its sandbox for the super-user (a fresh machine's root);
# the program itself never turns it off.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$build/solvanto" "$@"
fi
exec "$build/solvanto" "$@"
