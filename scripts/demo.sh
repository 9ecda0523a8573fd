#!/usr/bin/env bash
# Installs, builds, prepares the demo company database and starts the add-on
# the way the ERP starts it from a window's print menu.
#   scripts/demo.sh [WINDOW_ID]     (default 20100: the VAT register list)
# Without a display the whole road runs by itself for the VAT register list:
# the selection window is answered with "Import z pliku VAT_R (FPP, Klasyka)",
# the sample VAT_R file is imported into the demo company's sales register,
# and the entries created and the add-on's log are printed. With a display the
# selection window waits for a person.
#   QZ_DEMO_SKIP_BUILD=1  skip installing and building (the programs are built)
#   QZ_BIN=DIR            where qz and optima-sim are (default build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
WINDOW="${1:-20100}"
if [ -z "${QZ_DEMO_INNER:-}" ]; then
  if [ -z "${QZ_DEMO_SKIP_BUILD:-}" ]; then
    bash scripts/install-deps.sh
    bash scripts/build.sh
  fi
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Brak ekranu: okna dodatku zostaną narysowane poza ekranem i obsłużone samoczynnie."
    export QT_QPA_PLATFORM=offscreen
    export QZ_DEMO_HEADLESS=1
    # The bus hands its environment to the add-on it starts: the script's
    # file is named here and written once the sample files are known.
    QZ_UI_SCRIPT="$(mktemp)"
    export QZ_UI_SCRIPT
  fi
  # The add-on is started by the session bus; a private bus carries the
  # settings above to it (and stands in when the desktop has none).
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -n "${QZ_DEMO_HEADLESS:-}" ]; then
    exec env QZ_DEMO_INNER=1 dbus-run-session -- bash "$0" "$WINDOW"
  fi
fi
BIN="${QZ_BIN:-$PWD/build/bin}"
DATA="${XDG_DATA_HOME:-$HOME/.local/share}"
# Register the add-on with the session bus for this user (the bus starts it
# on the first call), create the demo company and its sample files.
"$BIN/qz" -regserverperuser
INIT="$("$BIN/optima-sim" init)"
COMPANY="$(sed -n 1p <<<"$INIT")"
SAMPLES="$(sed -n 3p <<<"$INIT")"
LOGDIR="$DATA/QZ/log"
LOG="$LOGDIR/$(date +%Y)/$(date +%m)/log$(date +%y%m%d).txt"
SEEN=0
if [ -f "$LOG" ]; then SEEN="$(wc -l < "$LOG")"; fi

if [ -n "${QZ_DEMO_HEADLESS:-}" ] && [ "$WINDOW" = "20100" ]; then
  # Nobody at the screen: the steps a person would take, answered by a script.
  cat > "$QZ_UI_SCRIPT" <<SCRIPT
wait 1000
select 8
wait 500
file $SAMPLES/vat_r.txt
click Button2
wait 300
click Button2
wait 300
close
SCRIPT
elif [ -n "${QZ_DEMO_HEADLESS:-}" ] && [ "$WINDOW" = "23007" ]; then
  # The bank report's records list: the sample mBank statement becomes records.
  cat > "$QZ_UI_SCRIPT" <<SCRIPT
wait 1000
file $SAMPLES/mbank_mbiznes.csv
click Button1
wait 300
click Importuj
wait 300
close
SCRIPT
elif [ -n "${QZ_DEMO_HEADLESS:-}" ]; then
  printf 'wait 1500\nselect close\n' > "$QZ_UI_SCRIPT"
else
  echo "Przykładowe pliki do importu: $SAMPLES"
fi
"$BIN/optima-sim" print --window "$WINDOW"
# Wait for the add-on to end.
for _ in $(seq 1 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:QZ.QZ 2>/dev/null | grep -q 'boolean true' || break
  sleep 0.2
done

NEW=""
if [ -f "$LOG" ]; then NEW="$(tail -n +"$((SEEN + 1))" "$LOG")"; fi
if [ -n "${QZ_DEMO_HEADLESS:-}" ] && [ "$WINDOW" = "20100" ]; then
  IMPORTED="$(grep -c 'Importowano dokument: ' <<<"$NEW" || true)"
  SKIPPED="$(grep -c 'Pominięto zdublowany zapis:' <<<"$NEW" || true)"
  echo "--- zaimportowano dokumentów: $IMPORTED, pominięto już zaimportowanych: $SKIPPED"
  if [ "$IMPORTED" = "0" ] && [ "$SKIPPED" != "0" ]; then
    echo "    (nic nowego: te dokumenty są już w rejestrze - blokada ponownego importu)"
  fi
  echo "--- rejestr VAT sprzedaży firmy demonstracyjnej ($COMPANY):"
  sqlite3 -cmd ".load $BIN/qz_sqlite" -header -column "$COMPANY" \
    "select VaN_IdentKsieg as numer, VaN_Dokument as dokument, substr(VaN_DataWys, 1, 10) as data,
            VaN_KntNazwa1 as kontrahent, printf('%.2f', VaN_RazemNetto) as netto,
            printf('%.2f', VaN_RazemVAT) as vat
       from VatNag where VaN_Rejestr = 'sprzedaż' and VaN_Dokument not like 'BO/%' order by VaN_VaNID"
fi
if [ -n "$NEW" ]; then
  echo "--- dziennik dodatku: $LOG"
  tail -n 60 <<<"$NEW"
fi
