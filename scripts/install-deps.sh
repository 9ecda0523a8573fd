#!/usr/bin/env bash
# Installs every system package that building, running and testing QZ needs.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
PKGS=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev libssl-dev libsqlite3-dev sqlite3 tdsodbc
  libcurl4-openssl-dev libgmime-3.0-dev openssl ca-certificates python3-aiosmtpd python3-cryptography poppler-utils
  dbus dbus-bin dbus-daemon xdg-utils
  clang libclang-rt-14-dev lld
  xvfb xauth
  jq
  libxml2-dev libxml2-utils
  postgresql
  libshp-dev shapelib libfreexl-dev
  python3-xlwt python3-xlrd python3-dbfread
  libcups2-dev
  zint zbar-tools
  cups-ipp-utils cups-daemon
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
