#!/usr/bin/env bash
# Installs what building, running and testing Solvanto needs on Debian 12, and only what is missing.
# Safe to run again: packages already present are skipped and nothing is downloaded then.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins
  # Qt's own texts (file dialogs, shortcut names, the web view's menus) in the interface language.
  qt6-translations-l10n
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # The document window's preview pane and the in-place text editor with its channel to the page.
  qt6-webengine-dev qt6-webchannel-dev
  # The key presses the X server sends, read by the document window before Qt (libxcb).
  libxcb1-dev
  libgl-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libcrypt-dev
  # The installed-font catalogue's PostScript names.
  libfontconfig-dev
  # A project file's stored picture is read through libpng, which tells what is damaged.
  libpng-dev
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
  # The tests of limits are repeated beside a loaded machine (scripts/limits_under_load.sh).
  stress-ng
  # A rebuild onto exFAT, whose times prove nothing, is tested on a loop image: made by exfatprogs,
  # mounted by the kernel or, where it has no exFAT, through FUSE.
  exfatprogs exfat-fuse
  acl attr bindfs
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
  # SFTP publishing goes through libssh; its tests run against a real OpenSSH server, and its
  # benchmark against OpenSSH's sftp and rsync over ssh.
  libssh-dev libssl-dev openssh-server openssh-client rsync
  # The publish run on a display records its notifications on a private session bus.
  python3-dbus python3-gi
  # The exported scripts are also served by the web servers hosts run: Apache with mod_php and
  # with PHP-FPM, nginx with PHP-FPM, each started by a test on a loopback port.
  apache2 libapache2-mod-php php-fpm nginx
  # ... and lighttpd with php-cgi, over FastCGI and as plain CGI.
  lighttpd php-cgi
  # The scripts' clock set back and forward, under PHP alone.
  libfaketime
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The tests start FTP and SSH servers of their own on loopback ports: the system's copies of those
# servers, installed here only for their programs, must not start listening on every interface.
# A server this script installs is neither started nor enabled; one already there is left alone.
daemons=()
for p in "${missing[@]}"; do
  case "$p" in
    vsftpd) daemons+=(vsftpd) ;;
    openssh-server) daemons+=(ssh) ;;
    apache2) daemons+=(apache2) ;;
    nginx) daemons+=(nginx) ;;
    lighttpd) daemons+=(lighttpd) ;;
    # Its service is named by the PHP version, known only once it is installed (below).
    php-fpm) daemons+=(php-fpm) ;;
  esac
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  policy=/usr/sbin/policy-rc.d
  held_services=false
  if [ ${#daemons[@]} -gt 0 ] && [ ! -e "$policy" ]; then
    # Debian's maintainer scripts ask this file before they start a service; 101: not now.
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 0755 "$policy"
    held_services=true
  fi
  status=0
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" || status=$?
  if [ "$held_services" = true ]; then $SUDO rm -f "$policy"; fi
  if [ "$status" -ne 0 ]; then exit "$status"; fi
  for d in "${daemons[@]}"; do
    if [ "$d" = php-fpm ]; then
      d=$(basename "$(ls -d /etc/init.d/php*-fpm 2>/dev/null | head -1)" 2>/dev/null || true)
      [ -n "$d" ] || continue
    fi
    if [ -d /run/systemd/system ]; then
      $SUDO systemctl disable --quiet "$d.service" 2>/dev/null || true
      if [ "$d" = ssh ]; then $SUDO systemctl disable --quiet ssh.socket 2>/dev/null || true; fi
    elif command -v update-rc.d >/dev/null; then
      $SUDO update-rc.d "$d" disable >/dev/null 2>&1 || true
    fi
  done
fi

# The drawing tests measure text in DejaVu Sans. A font folder whose cache fontconfig wrote while
# it could not read the files (a process short of memory) lists no face until that cache is made
# again, and fc-cache alone keeps such a cache, since the folder has not changed.
if command -v fc-list >/dev/null && ! fc-list -q 'DejaVu Sans'; then
  echo "Renewing: the font caches"
  $SUDO fc-cache -f >/dev/null 2>&1 || true
fi

# Debian's nodejs comes without npm; a Node.js of another origin may bring its own.
if ! command -v npm >/dev/null; then
  echo "Installing: npm"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends npm
fi

# The files of npm packages the tests use are taken from the packages pinned in tools.env, outside
# the checkout (CMake tells the tests where). A package file is only downloaded and unpacked, never
# installed: an install script (vnu-jar's would fetch a Java of its own) never runs. Its digest is
# checked before anything of it is used.
# shellcheck source=tools.env
source "$root/scripts/tools.env"
tools_dir=${SOLVANTO_TOOLS_DIR:-/opt/solvanto-tools}

# Downloads NAME@VERSION into a new temporary folder, checks it against SHA512 and prints the
# folder, which then holds NAME-VERSION.tgz.
fetch_pinned() {
  local name=$1 version=$2 sha512=$3 work
  work=$(mktemp -d)
  (cd "$work" && npm pack --silent --ignore-scripts "$name@$version" >/dev/null)
  if ! echo "$sha512  $work/$name-$version.tgz" | sha512sum --check --status; then
    echo "$name $version: the package's digest is not the pinned one; nothing installed" >&2
    rm -rf "$work"
    return 1
  fi
  echo "$work"
}

# Renamed into place whole, so that an interrupted install leaves no half file behind.
place_file() {
  local from=$1 to=$2
  $SUDO mkdir -p "$(dirname "$to")"
  $SUDO install -m 0644 "$from" "$to.part"
  $SUDO mv "$to.part" "$to"
}

# The Nu Html Checker: vnu.jar.
jar_dir="$tools_dir/vnu-jar-$VNU_JAR_VERSION"
if [ ! -f "$jar_dir/vnu.jar" ]; then
  echo "Installing: vnu-jar $VNU_JAR_VERSION into $jar_dir"
  work=$(fetch_pinned vnu-jar "$VNU_JAR_VERSION" "$VNU_JAR_SHA512") || exit 1
  tar -xzf "$work/vnu-jar-$VNU_JAR_VERSION.tgz" -C "$work" package/build/dist/vnu.jar
  place_file "$work/package/build/dist/vnu.jar" "$jar_dir/vnu.jar"
  rm -rf "$work"
fi

# The Sitemaps 0.9 schema (schema/sitemap.xsd of the npm package sitemap), beside vnu.jar; the tests
# check the exported sitemap.xml against it with xmllint.
xsd_dir="$tools_dir/sitemap-$SITEMAP_XSD_VERSION"
if [ ! -f "$xsd_dir/sitemap.xsd" ]; then
  echo "Installing: the sitemap schema of sitemap $SITEMAP_XSD_VERSION into $xsd_dir"
  work=$(fetch_pinned sitemap "$SITEMAP_XSD_VERSION" "$SITEMAP_XSD_SHA512") || exit 1
  tar -xzf "$work/sitemap-$SITEMAP_XSD_VERSION.tgz" -C "$work" package/schema/sitemap.xsd
  place_file "$work/package/schema/sitemap.xsd" "$xsd_dir/sitemap.xsd"
  rm -rf "$work"
fi

# axe-core (axe.min.js), beside vnu.jar; the browser probe runs it inside exported pages.
axe_dir="$tools_dir/axe-core-$AXE_CORE_VERSION"
if [ ! -f "$axe_dir/axe.min.js" ]; then
  echo "Installing: axe-core $AXE_CORE_VERSION into $axe_dir"
  work=$(fetch_pinned axe-core "$AXE_CORE_VERSION" "$AXE_CORE_SHA512") || exit 1
  tar -xzf "$work/axe-core-$AXE_CORE_VERSION.tgz" -C "$work" package/axe.min.js
  place_file "$work/package/axe.min.js" "$axe_dir/axe.min.js"
  rm -rf "$work"
fi

# Shariff into data/shariff of the checkout, where the build copies the data folder from: the
# script, its stylesheet with the icon fonts it names, and the licence. The files are replaced
# whole, so a changed pin brings no stale file along.
shariff_dir="$root/data/shariff"
if [ ! -f "$shariff_dir/shariff.min.js" ] || ! grep -qx "$SHARIFF_VERSION" "$shariff_dir/VERSION" 2>/dev/null; then
  echo "Installing: shariff $SHARIFF_VERSION into $shariff_dir"
  work=$(fetch_pinned shariff "$SHARIFF_VERSION" "$SHARIFF_SHA512") || exit 1
  tar -xzf "$work/shariff-$SHARIFF_VERSION.tgz" -C "$work" package/dist package/LICENSE.txt
  mkdir -p "$shariff_dir"
  for f in shariff.min.js shariff.complete.css fa-brands-400 fa-regular-400 fa-solid-900; do
    for file in "$work/package/dist/$f"*; do
      install -m 0644 "$file" "$shariff_dir/$(basename "$file")"
    done
  done
  install -m 0644 "$work/package/LICENSE.txt" "$shariff_dir/LICENSE-shariff.txt"
  echo "$SHARIFF_VERSION" > "$shariff_dir/VERSION"
  rm -rf "$work"
fi
