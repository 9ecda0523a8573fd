#!/usr/bin/env bash
# Installs, builds, prepares the demo company database and starts the add-on
# the way the ERP starts it from a window's print menu.
#   scripts/demo.sh [WINDOW [CHOICE]]   (default 20100 8: the VAT register
#                                        list, "Import z pliku VAT_R")
# Without a display the window's sample job runs by itself: the file
# scripts/demo/WINDOW-CHOICE.ui (or WINDOW.ui for a window opened directly)
# answers the selection window and the module window as a person would
# (README: "Sample jobs"); the job's checks, the rows it wrote and the
# add-on's log are printed. With a display the windows wait for a person.
#   QZ_DEMO_SKIP_BUILD=1  skip installing and building (the programs are built)
#   QZ_BIN=DIR            where qz and optima-sim are (default build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
WINDOW="${1:-20100}"
CHOICE="${2:-}"
if [ -z "$CHOICE" ] && [ "$WINDOW" = "20100" ] && [ ! -f "scripts/demo/$WINDOW.ui" ]; then
  CHOICE=8
fi
case "$WINDOW$CHOICE" in
  *[!0-9]*) echo "użycie: scripts/demo.sh [OKNO [WYBÓR]] (liczby)" >&2; exit 2 ;;
esac

# The sample job of the window.
JOB=""
if [ -n "$CHOICE" ]; then
  [ -f "scripts/demo/$WINDOW-$CHOICE.ui" ] && JOB="scripts/demo/$WINDOW-$CHOICE.ui"
elif [ -f "scripts/demo/$WINDOW.ui" ]; then
  JOB="scripts/demo/$WINDOW.ui"
else
  shopt -s nullglob
  CHOICES=(scripts/demo/"$WINDOW"-*.ui)
  shopt -u nullglob
  if [ "${#CHOICES[@]}" -eq 1 ]; then
    JOB="${CHOICES[0]}"
  elif [ "${#CHOICES[@]}" -gt 1 ]; then
    echo "Okno $WINDOW ma kilka zadań przykładowych; podaj numer wyboru:" >&2
    for f in "${CHOICES[@]}"; do
      n="$(basename "$f" .ui)"
      echo "  scripts/demo.sh $WINDOW ${n#"$WINDOW"-}   $(sed -n 's/^# title: //p' "$f")" >&2
    done
    exit 2
  fi
fi
if [ -n "$CHOICE" ] && [ -z "$JOB" ]; then
  echo "Brak zadania przykładowego scripts/demo/$WINDOW-$CHOICE.ui" >&2
  exit 2
fi
# Header lines of the job file.
header() { [ -n "$JOB" ] && sed -n "s/^# $1: *//p" "$JOB" || true; }

if [ -z "${QZ_DEMO_INNER:-}" ]; then
  if [ -z "${QZ_DEMO_SKIP_BUILD:-}" ]; then
    bash scripts/install-deps.sh
    bash scripts/build.sh
  fi
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Brak ekranu: okna dodatku zostaną narysowane poza ekranem i obsłużone samoczynnie."
    SKIP="$(header skip)"
    if [ -n "$SKIP" ]; then
      echo "Zadanie przykładowe $(basename "$JOB") nie da się wykonać na firmie demonstracyjnej: $SKIP"
      exit 0
    fi
    export QT_QPA_PLATFORM=offscreen
    export QZ_DEMO_HEADLESS=1
    # The bus hands its environment to the add-on it starts: the script's
    # file is named here and written once the sample files are known.
    QZ_UI_SCRIPT="$(mktemp)"
    export QZ_UI_SCRIPT
    trap 'rm -f "$QZ_UI_SCRIPT"' EXIT
  fi
  # The add-on is started by the session bus; a private bus carries the
  # settings above to it (and stands in when the desktop has none).
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -n "${QZ_DEMO_HEADLESS:-}" ]; then
    env QZ_DEMO_INNER=1 dbus-run-session -- bash "$0" "$WINDOW" $CHOICE
    exit $?
  fi
fi
BIN="${QZ_BIN:-$PWD/build/bin}"
DATAHOME="${XDG_DATA_HOME:-$HOME/.local/share}"
# Register the add-on with the session bus for this user (the bus starts it
# on the first call), create the demo company and its sample files.
"$BIN/qz" -regserverperuser
INIT="$("$BIN/optima-sim" init)"
DB="$(sed -n 1p <<<"$INIT")"
SAMPLES="$(sed -n 3p <<<"$INIT")"
COMPANY="$(dirname "$DB")"
DATA="$DATAHOME/QZ"
LOGDIR="$DATA/log"
LOG="$LOGDIR/$(date +%Y)/$(date +%m)/log$(date +%y%m%d).txt"
SEEN=0
if [ -f "$LOG" ]; then SEEN="$(wc -l < "$LOG")"; fi

# A job that sends mail gets an SMTP server of its own on loopback (the test
# suite's, which keeps what it receives); $SMTP_PORT names its port.
SMTP_PORT=""
SMTP_DIR=""
if [ -n "${QZ_DEMO_HEADLESS:-}" ] && [ -n "$(header smtp)" ]; then
  SMTP_DIR="$(mktemp -d)"
  /usr/bin/python3 tests/mail_crm/smtp_server.py "$SMTP_DIR" > "$SMTP_DIR/ports.json" 2>/dev/null &
  SMTP_PID=$!
  trap 'kill "$SMTP_PID" 2>/dev/null; rm -rf "$SMTP_DIR"' EXIT
  for _ in $(seq 1 300); do
    SMTP_PORT="$(sed -n 's/.*"plain": *\([0-9]*\).*/\1/p' "$SMTP_DIR/ports.json" 2>/dev/null)"
    [ -n "$SMTP_PORT" ] && break
    sleep 0.1
  done
  if [ -z "$SMTP_PORT" ]; then
    echo "Nie udało się uruchomić serwera SMTP na potrzeby zadania (python3-aiosmtpd, openssl)." >&2
    exit 1
  fi
  echo "Serwer SMTP zadania: 127.0.0.1:$SMTP_PORT (bez szyfrowania, tylko ten komputer)"
fi
# $SAMPLES, $COMPANY, $DATA (and $SMTP_PORT) stand for the demo's folders
# everywhere in the file.
subst() {
  local t="$1"
  t="${t//\$SAMPLES/$SAMPLES}"
  t="${t//\$COMPANY/$COMPANY}"
  t="${t//\$DATA/$DATA}"
  t="${t//\$SMTP_PORT/$SMTP_PORT}"
  printf '%s' "$t"
}
# The arguments of the print, split as the shell would split them (quotes
# kept together) without running anything of the line.
PRINT_ARGS=(--window "$WINDOW")
PRINT_LINE="$(header print | head -n 1)"
if [ -n "$PRINT_LINE" ]; then
  mapfile -t PRINT_ARGS < <(subst "$PRINT_LINE" | xargs -n1 printf '%s\n')
fi

if [ -n "${QZ_DEMO_HEADLESS:-}" ]; then
  # Nobody at the screen: the steps a person would take, answered by a script.
  if [ -n "$JOB" ]; then
    subst "$(cat "$JOB")" > "$QZ_UI_SCRIPT"
    echo "Zadanie przykładowe: $(header title) ($JOB)"
  else
    printf 'wait 1500\nselect close\n' > "$QZ_UI_SCRIPT"
  fi
else
  echo "Przykładowe pliki do importu: $SAMPLES"
fi
"$BIN/optima-sim" print "${PRINT_ARGS[@]}"
# Wait for the add-on to end.
for _ in $(seq 1 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:QZ.QZ 2>/dev/null | grep -q 'boolean true' || break
  sleep 0.2
done

NEW=""
if [ -f "$LOG" ]; then NEW="$(tail -n +"$((SEEN + 1))" "$LOG")"; fi
sql() {
  sqlite3 -cmd ".load $BIN/qz_sqlite" -cmd "ATTACH '${DB//\'/\'\'}' AS CDN" "$@"
}
RC=0
if [ -n "${QZ_DEMO_HEADLESS:-}" ] && [ -n "$JOB" ]; then
  IMPORTED="$(grep -c 'Importowano dokument: ' <<<"$NEW" || true)"
  SKIPPED="$(grep -c 'Pominięto zdublowany zapis:' <<<"$NEW" || true)"
  if [ "$IMPORTED" != "0" ] || [ "$SKIPPED" != "0" ]; then
    echo "--- zaimportowano dokumentów: $IMPORTED, pominięto już zaimportowanych: $SKIPPED"
    if [ "$IMPORTED" = "0" ]; then
      echo "    (nic nowego: te dokumenty są już w rejestrze - blokada ponownego importu)"
    fi
  fi
  while IFS= read -r q; do
    [ -n "$q" ] || continue
    q="$(subst "$q")"
    N="$(sql :memory: "$q" 2>&1 | head -n 1)"
    echo "--- sprawdzenie: $q -> $N"
    if ! [[ "$N" =~ ^[0-9]+(\.[0-9]+)?$ ]] || [ "$(awk -v n="$N" 'BEGIN { print (n > 0) }')" != 1 ]; then RC=1; fi
  done < <(header check)
  while IFS= read -r f; do
    [ -n "$f" ] || continue
    f="$(subst "$f")"
    if [ -e "$f" ]; then echo "--- plik: $f (zapisany)"; else echo "--- plik: $f (BRAK)"; RC=1; fi
  done < <(header file)
  while IFS= read -r q; do
    [ -n "$q" ] || continue
    echo "--- $(header title) - zapisane dane ($COMPANY):"
    sql -header -column :memory: "$(subst "$q")" || true
  done < <(header show)
  if [ -n "$SMTP_DIR" ]; then
    echo "--- poczta odebrana przez serwer SMTP zadania: $(find "$SMTP_DIR/msgs" -name '*.eml' 2>/dev/null | wc -l) wiadomości"
  fi
  if grep -q 'Skrypt UI przerwany' <<<"$NEW"; then RC=1; fi
  if [ "$RC" = 0 ]; then echo "--- zadanie wykonane"; else echo "--- zadanie NIE wykonane"; fi
fi
if [ -n "$NEW" ]; then
  echo "--- dziennik dodatku: $LOG"
  tail -n 60 <<<"$NEW"
fi
exit "$RC"
