#!/usr/bin/env bash
# Installs, builds, prepares the demo company database and starts the add-on
# the way the ERP starts it from a window's print menu.
#   scripts/demo.sh [WINDOW_ID]     (default 20100: the VAT register list)
set -euo pipefail
cd "$(dirname "$0")/.."
WINDOW="${1:-20100}"
# A desktop session normally has a session bus; start one when it is missing
# (first, so that everything below runs once, inside it).
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- bash "$0" "$WINDOW"
fi
bash scripts/install-deps.sh
bash scripts/build.sh
BIN="$PWD/build/bin"
# Register the add-on with the session bus for this user (the bus starts it
# on the first call), create the demo company, then run the script print.
"$BIN/qz" -regserverperuser
"$BIN/optima-sim" init
"$BIN/optima-sim" print --window "$WINDOW"
