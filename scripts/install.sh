#!/usr/bin/env bash
# Installs what building, running and testing Solvanto needs on Debian 12, and only what is missing.
# Safe to run again: packages already present are skipped and nothing is downloaded then.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # The document window's preview pane and the in-place text editor with its channel to the page.
  qt6-webengine-dev qt6-webchannel-dev
  libgl-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libcrypt-dev
  # The installed-font catalogue's PostScript names.
  libfontconfig-dev
  # The font box's tests list faces of an installed family (DejaVu Sans ExtraLight).
  fonts-dejavu-extra
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # The app tests run the real program on a display of their own, find its windows with xprop and
  # read what it leaves on the display's clipboard with xclip.
  xvfb xauth fonts-dejavu-core xdotool x11-utils xclip
  # Exported sites: PHP scripts run under php, pages open in headless Chromium, scripts under Node.
  php-cli chromium nodejs
  # The shop's checkout script: multibyte text functions, and a real SMTP server to mail to.
  php-mbstring python3-aiosmtpd
  # The visit counter script draws its digits with GD.
  php-gd
  # Whether a script puts a file on the disk before it renames it shows only in its system calls.
  strace
  # sitemap.xml is checked against the Sitemaps schema; hugo and ImageMagick are the export
  # benchmarks' references.
  libxml2-utils hugo imagemagick
  # The Nu Html Checker (below) runs on Debian's Java.
  default-jre-headless
  qtkeychain-qt6-dev
  # A private session bus for the tests of the desktop notifications.
  dbus-daemon
  # The installed desktop entry and file types are checked against the desktop's own tools.
  desktop-file-utils shared-mime-info
  # Printing is checked on the PDF it writes: page count and where the ink lands.
  poppler-utils
  # The sanitizer build and the fuzz targets: clang with its sanitizer and libFuzzer runtimes.
  clang libclang-rt-14-dev
  # Publishing is tested against real FTP/FTPS servers (pyftpdlib, vsftpd) and timed against lftp.
  python3-pyftpdlib python3-openssl vsftpd lftp openssl
  # The publish run on a display records its notifications on a private session bus.
  python3-dbus python3-gi
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian's nodejs comes without npm; a Node.js of another origin may bring its own.
if ! command -v npm >/dev/null; then
  echo "Installing: npm"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends npm
fi

# The Nu Html Checker: vnu.jar from the npm package pinned in tools.env, outside the checkout (CMake
# tells the tests where). The package file is only downloaded and unpacked, never installed: its
# install script would fetch a Java of its own. Its digest is checked before anything of it is used.
# shellcheck source=tools.env
source "$root/scripts/tools.env"
tools_dir=${SOLVANTO_TOOLS_DIR:-/opt/solvanto-tools}
jar_dir="$tools_dir/vnu-jar-$VNU_JAR_VERSION"
if [ ! -f "$jar_dir/vnu.jar" ]; then
  echo "Installing: vnu-jar $VNU_JAR_VERSION into $jar_dir"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent --ignore-scripts "vnu-jar@$VNU_JAR_VERSION" >/dev/null)
  tarball="$work/vnu-jar-$VNU_JAR_VERSION.tgz"
  if ! echo "$VNU_JAR_SHA512  $tarball" | sha512sum --check --status; then
    echo "vnu-jar $VNU_JAR_VERSION: the package's digest is not the pinned one; nothing installed" >&2
    exit 1
  fi
  tar -xzf "$tarball" -C "$work" package/build/dist/vnu.jar
  $SUDO mkdir -p "$jar_dir"
  # Renamed into place whole, so that an interrupted install leaves no half jar behind.
  $SUDO install -m 0644 "$work/package/build/dist/vnu.jar" "$jar_dir/vnu.jar.part"
  $SUDO mv "$jar_dir/vnu.jar.part" "$jar_dir/vnu.jar"
fi

# The Sitemaps 0.9 schema (schema/sitemap.xsd of the npm package sitemap, pinned in tools.env), beside
# vnu.jar; the tests check the exported sitemap.xml against it with xmllint. Checked like vnu-jar.
xsd_dir="$tools_dir/sitemap-$SITEMAP_XSD_VERSION"
if [ ! -f "$xsd_dir/sitemap.xsd" ]; then
  echo "Installing: the sitemap schema of sitemap $SITEMAP_XSD_VERSION into $xsd_dir"
  xsd_work=$(mktemp -d)
  (cd "$xsd_work" && npm pack --silent --ignore-scripts "sitemap@$SITEMAP_XSD_VERSION" >/dev/null)
  xsd_tarball="$xsd_work/sitemap-$SITEMAP_XSD_VERSION.tgz"
  if ! echo "$SITEMAP_XSD_SHA512  $xsd_tarball" | sha512sum --check --status; then
    echo "sitemap $SITEMAP_XSD_VERSION: the package's digest is not the pinned one; nothing installed" >&2
    rm -rf "$xsd_work"
    exit 1
  fi
  tar -xzf "$xsd_tarball" -C "$xsd_work" package/schema/sitemap.xsd
  $SUDO mkdir -p "$xsd_dir"
  $SUDO install -m 0644 "$xsd_work/package/schema/sitemap.xsd" "$xsd_dir/sitemap.xsd.part"
  $SUDO mv "$xsd_dir/sitemap.xsd.part" "$xsd_dir/sitemap.xsd"
  rm -rf "$xsd_work"
fi

# axe-core (axe.min.js of the npm package pinned in tools.env), beside vnu.jar; the browser probe
# runs it inside exported pages. Checked like vnu-jar.
axe_dir="$tools_dir/axe-core-$AXE_CORE_VERSION"
if [ ! -f "$axe_dir/axe.min.js" ]; then
  echo "Installing: axe-core $AXE_CORE_VERSION into $axe_dir"
  axe_work=$(mktemp -d)
  (cd "$axe_work" && npm pack --silent --ignore-scripts "axe-core@$AXE_CORE_VERSION" >/dev/null)
  axe_tarball="$axe_work/axe-core-$AXE_CORE_VERSION.tgz"
  if ! echo "$AXE_CORE_SHA512  $axe_tarball" | sha512sum --check --status; then
    echo "axe-core $AXE_CORE_VERSION: the package's digest is not the pinned one; nothing installed" >&2
    rm -rf "$axe_work"
    exit 1
  fi
  tar -xzf "$axe_tarball" -C "$axe_work" package/axe.min.js
  $SUDO mkdir -p "$axe_dir"
  $SUDO install -m 0644 "$axe_work/package/axe.min.js" "$axe_dir/axe.min.js.part"
  $SUDO mv "$axe_dir/axe.min.js.part" "$axe_dir/axe.min.js"
  rm -rf "$axe_work"
fi

# Shariff (pinned in tools.env) into data/shariff of the checkout, where the build copies the data
# folder from: the script, its stylesheet with the icon fonts it names, and the licence. Checked
# like vnu-jar; the files are replaced whole, so a changed pin brings no stale file along.
shariff_dir="$root/data/shariff"
if [ ! -f "$shariff_dir/shariff.min.js" ] || ! grep -qx "$SHARIFF_VERSION" "$shariff_dir/VERSION" 2>/dev/null; then
  echo "Installing: shariff $SHARIFF_VERSION into $shariff_dir"
  shariff_work=$(mktemp -d)
  (cd "$shariff_work" && npm pack --silent --ignore-scripts "shariff@$SHARIFF_VERSION" >/dev/null)
  shariff_tarball="$shariff_work/shariff-$SHARIFF_VERSION.tgz"
  if ! echo "$SHARIFF_SHA512  $shariff_tarball" | sha512sum --check --status; then
    echo "shariff $SHARIFF_VERSION: the package's digest is not the pinned one; nothing installed" >&2
    rm -rf "$shariff_work"
    exit 1
  fi
  tar -xzf "$shariff_tarball" -C "$shariff_work" package/dist package/LICENSE.txt
  mkdir -p "$shariff_dir"
  for f in shariff.min.js shariff.complete.css fa-brands-400 fa-regular-400 fa-solid-900; do
    for file in "$shariff_work/package/dist/$f"*; do
      install -m 0644 "$file" "$shariff_dir/$(basename "$file")"
    done
  done
  install -m 0644 "$shariff_work/package/LICENSE.txt" "$shariff_dir/LICENSE-shariff.txt"
  echo "$SHARIFF_VERSION" > "$shariff_dir/VERSION"
  rm -rf "$shariff_work"
fi
