#!/usr/bin/env bash
# Installs the system packages QZ needs.
#   install-deps.sh        everything: building, running and testing
#   install-deps.sh demo   what building and running the demo needs (the
#                          add-on, the ERP stand-in, the SQLite extension)
# With QZ_QUIET_LOG=FILE apt's own output goes to FILE and one line saying
# what is installed goes to the standard output.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
DEMO=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  libgl-dev
  zlib1g-dev libssl-dev libsqlite3-dev sqlite3 tdsodbc
  libcurl4-openssl-dev libgmime-3.0-dev openssl ca-certificates python3-aiosmtpd python3-cryptography
  dbus dbus-bin dbus-daemon xdg-utils
  postgresql
  libxml2-dev
  libshp-dev libfreexl-dev
  libcups2-dev
)
TESTS=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  poppler-utils
  r-doc-pdf  # large real PDFs (R's reference manuals) for the PDF reader's memory benchmark
  clang libclang-rt-14-dev lld
  xvfb xauth
  jq
  libxml2-utils
  shapelib
  python3-xlwt python3-xlrd python3-dbfread
  zint zbar-tools
  cups-ipp-utils cups-daemon
)
PKGS=("${DEMO[@]}")
if [ "${1:-}" != "demo" ]; then PKGS+=("${TESTS[@]}"); fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
  [ -n "${QZ_QUIET_LOG:-}" ] && echo "Pakiety systemowe: wszystkie ${#PKGS[@]} są zainstalowane."
  exit 0
fi
if [ -n "${QZ_QUIET_LOG:-}" ]; then
  echo "Instalowanie pakietów systemowych: ${#missing[@]} brakujących (lista i przebieg w dzienniku)..."
  exec >>"$QZ_QUIET_LOG" 2>&1
  echo "Instalowanie pakietów systemowych: ${missing[*]}"
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
