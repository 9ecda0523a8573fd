#!/usr/bin/env bash
# Installs, builds, prepares the demo company database and starts the add-on
# the way the ERP starts it from a window's print menu.
#   scripts/demo.sh [WINDOW_ID]     (default 20100: the VAT register list)
# On a machine without a display the windows are drawn off screen and the
# selection window is answered by closing it, so the run ends by itself; the
# add-on's log is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
WINDOW="${1:-20100}"
if [ -z "${QZ_DEMO_INNER:-}" ]; then
  bash scripts/install-deps.sh
  bash scripts/build.sh
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Brak ekranu: okna dodatku zostaną narysowane poza ekranem i zamknięte samoczynnie."
    export QT_QPA_PLATFORM=offscreen
    QZ_UI_SCRIPT="$(mktemp)"
    printf 'wait 1500\nselect close\n' > "$QZ_UI_SCRIPT"
    export QZ_UI_SCRIPT
  fi
  # The add-on is started by the session bus; a private bus carries the
  # settings above to it (and stands in when the desktop has none).
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -n "${QZ_UI_SCRIPT:-}" ]; then
    exec env QZ_DEMO_INNER=1 dbus-run-session -- bash "$0" "$WINDOW"
  fi
fi
BIN="$PWD/build/bin"
# Register the add-on with the session bus for this user (the bus starts it
# on the first call), create the demo company, then run the script print.
"$BIN/qz" -regserverperuser
"$BIN/optima-sim" init
"$BIN/optima-sim" print --window "$WINDOW"
# Wait for the add-on to end, then show what it logged today.
for _ in $(seq 1 50); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:QZ.QZ 2>/dev/null | grep -q 'boolean true' || break
  sleep 0.2
done
LOG="$(find "${XDG_DATA_HOME:-$HOME/.local/share}/QZ/log" -name "log$(date +%y%m%d).txt" 2>/dev/null | head -n 1)"
if [ -n "$LOG" ]; then
  echo "--- dziennik dodatku: $LOG"
  tail -n 40 "$LOG"
fi
