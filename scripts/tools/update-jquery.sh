#!/usr/bin/env bash
# Refreshes data/jquery/jquery-<version>.min.js from the npm registry's package (the only place the
# file comes from); the file is committed, so neither builds nor exported sites download anything.
# jquery-3.7.1.min.js: sha256 fc9a93dd241f6b045cbff0481cf4e1901becd0e12fb45166a8f17f95823f0b1a
# Usage: scripts/tools/update-jquery.sh [version]   (default: the pinned version below)
set -euo pipefail
version="${1:-3.7.1}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
cache="$(mktemp -d)"
trap 'rm -rf "$cache"' EXIT
(cd "$cache" && npm pack --silent "jquery@${version}" >/dev/null && tar xzf "jquery-${version}.tgz")
rm -f "$root"/data/jquery/jquery-*.min.js
# Copied byte for byte: the licence header stays at the top.
cp "$cache/package/dist/jquery.min.js" "$root/data/jquery/jquery-${version}.min.js"
sha256sum "$root/data/jquery/jquery-${version}.min.js"
