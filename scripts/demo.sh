#!/usr/bin/env bash
# Installs what the demo needs, builds the programs it runs, prepares the demo
# company database and starts the add-on the way the ERP starts it from a
# window's print menu.
#   scripts/demo.sh [WINDOW [CHOICE]]   (default 20100 8: the VAT register
#                                        list, "Import z pliku VAT_R")
#   scripts/demo.sh wszystkie           every sample job, each on a demo company
#                                        of its own, one line each
# Without a display the window's sample job runs by itself: the file
# scripts/demo/WINDOW-CHOICE.ui (or WINDOW.ui for a window opened directly)
# answers the selection window and the module window as a person would
# (README: "Sample jobs"); the job's checks and its account are printed, the
# rest (apt, the compiler, the add-on's log) goes to a log file whose path is
# printed first. With a display the windows wait for a person.
#   QZ_DEMO_SKIP_BUILD=1  skip installing and building (the programs are built)
#   QZ_BIN=DIR            where qz and optima-sim are (default build/bin)
#   QZ_DEMO_LOG=FILE      the log file (default build/demo-DATE.log)
set -euo pipefail
cd "$(dirname "$0")/.."

# The add-on registers itself with the session bus under the user's data
# folder ($XDG_DATA_HOME, else $HOME/.local/share), while a session bus
# without XDG_DATA_HOME looks under the login home's data folder: with HOME
# elsewhere (a test home, sudo -E, a container) the bus would not find the
# add-on. The folder named here is the one the bus, the add-on and the ERP
# stand-in all use; a desktop's bus, started with the login home, gets a
# private bus in its place. A relative XDG_DATA_HOME is invalid under the XDG
# rule and taken as unset, as the add-on and the stand-in take it.
if [ -n "${XDG_DATA_HOME:-}" ] && [[ "$XDG_DATA_HOME" != /* ]]; then
  unset XDG_DATA_HOME
fi
if [ -z "${XDG_DATA_HOME:-}" ]; then
  login_home="$(getent passwd "$(id -u)" | cut -d: -f6 || true)"
  if [ "$(cd "${HOME:-/}" 2>/dev/null && pwd -P)" != "$(cd "${login_home:-/}" 2>/dev/null && pwd -P)" ]; then
    export QZ_DEMO_PRIVATE_BUS=1
  fi
  export XDG_DATA_HOME="${HOME:-$login_home}/.local/share"
fi
WINDOW="${1:-20100}"
CHOICE="${2:-}"

# The full output of the run: every program's lines; the screen gets the few
# lines a person reads.
if [ -z "${QZ_DEMO_LOG:-}" ]; then
  mkdir -p build
  stamp="$(date +%Y%m%d-%H%M%S)"
  QZ_DEMO_LOG="$PWD/build/demo-$stamp.log"
  # Made only where no other file is (two demos started in the same second
  # each get a log of their own): "-2", "-3", ... after the time.
  n=1
  until (set -C; : > "$QZ_DEMO_LOG") 2>/dev/null; do
    n=$((n + 1))
    if [ "$n" -gt 100 ]; then
      echo "Nie można utworzyć pliku przebiegu w $PWD/build" >&2
      exit 1
    fi
    QZ_DEMO_LOG="$PWD/build/demo-$stamp-$n.log"
  done
fi
# The first line names the log, given or made; the runs this script starts
# for itself write to the same file and do not name it again.
if [ -z "${QZ_DEMO_LOG_NAMED:-}" ]; then
  QZ_DEMO_LOG="$(realpath -m -- "$QZ_DEMO_LOG")"
  echo "Pełny przebieg (pakiety, kompilacja, dziennik dodatku): $QZ_DEMO_LOG"
  export QZ_DEMO_LOG_NAMED=1
fi
export QZ_DEMO_LOG
detail() { printf '%s\n' "$@" >> "$QZ_DEMO_LOG"; }

# Installs what is missing and builds the three programs the demo runs; the
# build's progress on one line.
prepare() {
  QZ_QUIET_LOG="$QZ_DEMO_LOG" bash scripts/install-deps.sh demo
  local start=$SECONDS
  # A build folder made before is configured already (ninja runs CMake again
  # when a CMake file changed); a new one gets the programs only, the test
  # command adds the suite.
  if [ ! -f build/build.ninja ]; then
    printf 'Konfigurowanie kompilacji (CMake)...\n'
    # No debug information: a person trying the demo never reads it, and
    # writing it is most of the compiler's work.
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_BUILD_TESTS=OFF -DQZ_DEBUG_INFO=OFF \
      >> "$QZ_DEMO_LOG" 2>&1 || {
      echo "Konfiguracja nie powiodła się; przyczyna w $QZ_DEMO_LOG" >&2
      exit 1
    }
  fi
  local tty=0 done=0 total=0 line
  [ -t 1 ] && tty=1
  set +e
  cmake --build build -j"$(nproc)" --target qz optima-sim qz_sqlite 2>&1 | {
    while IFS= read -r line; do
      printf '%s\n' "$line" >> "$QZ_DEMO_LOG"
      if [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
        done="${BASH_REMATCH[1]}"
        total="${BASH_REMATCH[2]}"
        [ "$tty" = 1 ] && printf '\rBudowanie dodatku, symulatora ERP i rozszerzenia SQLite: %s/%s kroków' "$done" "$total"
      fi
    done
    [ "$tty" = 1 ] && [ "$total" != 0 ] && printf '\r\033[K'
    exit 0
  }
  local rc="${PIPESTATUS[0]}"
  set -e
  if [ "$rc" != 0 ]; then
    echo "Budowanie nie powiodło się. Błędy kompilatora:" >&2
    grep -E 'error:|FAILED:' "$QZ_DEMO_LOG" | head -n 20 >&2 || true
    echo "Cały przebieg: $QZ_DEMO_LOG" >&2
    exit 1
  fi
  local t=$((SECONDS - start)) steps
  steps="$(grep -E '^\[[0-9]+/[0-9]+\]' "$QZ_DEMO_LOG" | grep -vc 'Re-checking globbed' || true)"
  if [ "$steps" = 0 ]; then
    echo "Programy qz, optima-sim i qz_sqlite są zbudowane (nic do kompilacji)."
  else
    echo "Zbudowano: qz, optima-sim, qz_sqlite ($steps kroków kompilacji, $((t / 60)) min $((t % 60)) s)."
  fi
}

# Every sample job, one line each: the demo's own runner for each file.
if [ "$WINDOW" = "wszystkie" ] && [ -z "${QZ_DEMO_INNER:-}" ]; then
  [ -z "${QZ_DEMO_SKIP_BUILD:-}" ] && prepare
  done_n=0 failed_n=0 skipped_n=0
  for f in scripts/demo/*.ui; do
    n="$(basename "$f" .ui)"
    w="${n%%-*}"
    c=""
    [ "$n" != "$w" ] && c="${n#*-}"
    detail "=== zadanie $n"
    # Each job on a demo company of its own (a data folder made for it), as
    # the test of the sample jobs runs them: one job's documents do not meet
    # another's. The stand-in's settings naming that company go to a folder
    # of the job's too: the person's own settings (~/.config/QZ) never point
    # at a company removed after the job.
    jobdata="$(mktemp -d)"
    out="$(XDG_DATA_HOME="$jobdata" XDG_CONFIG_HOME="$jobdata/config" QZ_DEMO_SKIP_BUILD=1 bash "$0" "$w" $c 2>&1)" &&
      rc=0 || rc=$?
    rm -rf "$jobdata"
    detail "$out"
    title="$(sed -n 's/^# title: //p' "$f")"
    if grep -q '^--- zadanie pominięte' <<<"$out"; then
      skipped_n=$((skipped_n + 1)); printf "%-9s %-13s %s\n" "$n" "pominięte" "$title"
    elif [ "$rc" = 0 ]; then
      done_n=$((done_n + 1)); printf "%-9s %-13s %s\n" "$n" "wykonane" "$title"
    else
      failed_n=$((failed_n + 1)); printf "%-9s %-13s %s\n" "$n" "NIE wykonane" "$title"
    fi
  done
  echo "Zadania przykładowe: wykonane $done_n, niewykonane $failed_n, pominięte $skipped_n (szczegóły: $QZ_DEMO_LOG)"
  [ "$failed_n" = 0 ]
  exit $?
fi

if [ -z "$CHOICE" ] && [ "$WINDOW" = "20100" ] && [ ! -f "scripts/demo/$WINDOW.ui" ]; then
  CHOICE=8
fi
case "$WINDOW$CHOICE" in
  *[!0-9]*) echo "użycie: scripts/demo.sh [OKNO [WYBÓR]] (liczby) albo scripts/demo.sh wszystkie" >&2; exit 2 ;;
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

# What the run leaves behind is removed when it ends, whatever way it ends.
CLEANUP=()
cleanup() { local c; for c in "${CLEANUP[@]}"; do eval "$c"; done; }

# Every run of a sample job ends with its verdict, and a run that stops
# before it says why: the file $QZ_DEMO_VERDICT (shared by the script's runs
# for one job) records that the verdict was said.
FAILED_AT=""
SAID_WHY=""
set -E
trap 'rc_=$?; [[ $- != *e* ]] || FAILED_AT="wiersz $LINENO skryptu demo.sh: $BASH_COMMAND (kod $rc_)"' ERR
verdict() {
  if [ "$1" = 0 ]; then echo "--- zadanie wykonane"; else echo "--- zadanie NIE wykonane"; fi
  if [ -n "${QZ_DEMO_VERDICT:-}" ]; then echo 1 > "$QZ_DEMO_VERDICT"; fi
}
# Ends the run with the reason given (the verdict follows).
give_up() {
  echo "$1"
  SAID_WHY=1
  exit 1
}
on_exit() {
  local rc=$?
  if [ -n "${QZ_DEMO_VERDICT:-}" ] && [ -f "$QZ_DEMO_VERDICT" ] && [ ! -s "$QZ_DEMO_VERDICT" ]; then
    if [ -n "$FAILED_AT" ] || [ -z "$SAID_WHY" ]; then
      echo "    PRZEBIEG PRZERWANY: ${FAILED_AT:-kod wyjścia $rc}; szczegóły w $QZ_DEMO_LOG"
    fi
    verdict 1
    [ "$rc" != 0 ] || rc=1
  fi
  cleanup
  exit "$rc"
}
trap on_exit EXIT

# "# postgres: FILE": the job reads a PostgreSQL database. A private cluster
# of its own (the test command's script: its folders under /tmp, no TCP)
# holds the database FILE (scripts/demo/) makes; it is stopped by its pid
# when the demo ends. $FALCON_HOST, $FALCON_DB, $FALCON_USER and
# $FALCON_PASSWORD name it in the job; PGPORT its port (the add-on names none).
start_postgres() {
  local sqlfile="scripts/demo/$1"
  [ -f "$sqlfile" ] || give_up "Brak pliku bazy zadania: $sqlfile"
  local lines
  if ! lines="$(bash scripts/pg_test_cluster.sh start 2>>"$QZ_DEMO_LOG")"; then
    give_up "Nie udało się uruchomić serwera PostgreSQL na potrzeby zadania (pakiet postgresql); przyczyna w $QZ_DEMO_LOG"
  fi
  eval "$lines"
  CLEANUP+=("bash scripts/pg_test_cluster.sh stop '$QZ_TEST_PGPID' '$QZ_TEST_PGDIR'")
  local db="${1%.sql}"
  if ! PGPASSWORD="$QZ_TEST_PGPASSWORD" PGCLIENTENCODING=UTF8 psql -X -q -v ON_ERROR_STOP=1 \
      -h "$QZ_TEST_PGHOST" -p "$QZ_TEST_PGPORT" -U "$QZ_TEST_PGUSER" -d postgres -c "create database $db" \
      >>"$QZ_DEMO_LOG" 2>&1 ||
    ! PGPASSWORD="$QZ_TEST_PGPASSWORD" PGCLIENTENCODING=UTF8 psql -X -q -v ON_ERROR_STOP=1 \
      -h "$QZ_TEST_PGHOST" -p "$QZ_TEST_PGPORT" -U "$QZ_TEST_PGUSER" -d "$db" -f "$sqlfile" >>"$QZ_DEMO_LOG" 2>&1; then
    give_up "Nie udało się założyć bazy zadania z pliku $sqlfile; przyczyna w $QZ_DEMO_LOG"
  fi
  export FALCON_HOST="$QZ_TEST_PGHOST" FALCON_DB="$db" FALCON_USER="$QZ_TEST_PGUSER"
  export FALCON_PASSWORD="$QZ_TEST_PGPASSWORD" PGPORT="$QZ_TEST_PGPORT"
  unset QZ_TEST_PGPASSWORD
  detail "Serwer PostgreSQL zadania (pid $QZ_TEST_PGPID): gniazdo w $FALCON_HOST, port $PGPORT, baza $db, użytkownik $FALCON_USER, hasło w pliku $QZ_TEST_PGDIR/pw"
}

if [ -z "${QZ_DEMO_INNER:-}" ]; then
  # Without a display the job runs by itself and ends with its verdict, also
  # when the build or the set-up stops it.
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -n "$JOB" ]; then
    QZ_DEMO_VERDICT="$(mktemp)"
    export QZ_DEMO_VERDICT
    CLEANUP+=('rm -f "$QZ_DEMO_VERDICT"')
  fi
  [ -z "${QZ_DEMO_SKIP_BUILD:-}" ] && prepare
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    SKIP="$(header skip)"
    if [ -n "$SKIP" ]; then
      echo "Zadanie przykładowe $(basename "$JOB") nie da się wykonać na firmie demonstracyjnej: $SKIP"
      echo "--- zadanie pominięte"
      [ -z "${QZ_DEMO_VERDICT:-}" ] || echo 1 > "$QZ_DEMO_VERDICT"
      exit 0
    fi
    detail "Brak ekranu: okna dodatku zostaną narysowane poza ekranem i obsłużone samoczynnie."
    export QT_QPA_PLATFORM=offscreen
    export QZ_DEMO_HEADLESS=1
    # A job that adds to an open document on purpose ("# repeat:") would add
    # again on the same company and fail its checks: it runs on a demo
    # company of its own, made for the run, as the test of the sample jobs
    # runs it.
    # Its settings too (see "wszystkie" above).
    if [ -n "$(header repeat)" ]; then
      QZ_DEMO_OWN_COMPANY="$(mktemp -d)"
      export QZ_DEMO_OWN_COMPANY XDG_DATA_HOME="$QZ_DEMO_OWN_COMPANY" XDG_CONFIG_HOME="$QZ_DEMO_OWN_COMPANY/config"
      CLEANUP+=('rm -rf "$QZ_DEMO_OWN_COMPANY"')
    fi
    # The bus hands its environment to the add-on it starts: the script's
    # file is named here and written once the sample files are known.
    QZ_UI_SCRIPT="$(mktemp)"
    export QZ_UI_SCRIPT
    CLEANUP+=('rm -f "$QZ_UI_SCRIPT"')
  fi
  PGFILE="$(header postgres | head -n 1)"
  if [ -n "$PGFILE" ]; then
    start_postgres "$PGFILE"
    if [ -z "${QZ_DEMO_HEADLESS:-}" ]; then
      echo "Baza Falcon zadania (przycisk „Konfiguruj” w oknie): serwer $FALCON_HOST, baza $FALCON_DB, użytkownik $FALCON_USER, hasło w pliku $QZ_TEST_PGDIR/pw"
    fi
  fi
  # The add-on is started by the session bus; a private bus carries the
  # settings above to it (and stands in when the desktop has none).
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -n "${QZ_DEMO_HEADLESS:-}" ] || [ -n "${QZ_DEMO_PRIVATE_BUS:-}" ]; then
    set +e
    # The bus and the programs it starts write their diagnostics to the log.
    env QZ_DEMO_INNER=1 dbus-run-session -- bash "$0" "$WINDOW" $CHOICE 2>>"$QZ_DEMO_LOG"
    rc=$?
    set -e
    exit $rc
  fi
fi
BIN="${QZ_BIN:-$PWD/build/bin}"
DATAHOME="$XDG_DATA_HOME"
# Register the add-on with the session bus for this user (the bus starts it
# on the first call), create the demo company and its sample files.
if ! "$BIN/qz" -regserverperuser >> "$QZ_DEMO_LOG" 2>&1; then
  give_up "Nie udało się zarejestrować dodatku na magistrali sesji (qz -regserverperuser); przyczyna w $QZ_DEMO_LOG"
fi
if ! INIT="$("$BIN/optima-sim" init 2>>"$QZ_DEMO_LOG")"; then
  give_up "Nie udało się przygotować firmy demonstracyjnej (optima-sim init); przyczyna w $QZ_DEMO_LOG"
fi
DB="$(sed -n 1p <<<"$INIT")"
SAMPLES="$(sed -n 3p <<<"$INIT")"
COMPANY="$(dirname "$DB")"
DATA="$DATAHOME/QZ"
LOGDIR="$DATA/log"
LOG="$LOGDIR/$(date +%Y)/$(date +%m)/log$(date +%y%m%d).txt"
SEEN=0
if [ -f "$LOG" ]; then SEEN="$(wc -l < "$LOG")"; fi
detail "Firma demonstracyjna: $COMPANY" "Pliki przykładowe: $SAMPLES"

# A job that sends mail gets an SMTP server of its own on loopback (the test
# suite's, which keeps what it receives); $SMTP_PORT names its port.
SMTP_PORT=""
SMTP_DIR=""
if [ -n "${QZ_DEMO_HEADLESS:-}" ] && [ -n "$(header smtp)" ]; then
  SMTP_DIR="$(mktemp -d)"
  /usr/bin/python3 tests/mail_crm/smtp_server.py "$SMTP_DIR" > "$SMTP_DIR/ports.json" 2>/dev/null &
  SMTP_PID=$!
  CLEANUP+=('kill "$SMTP_PID" 2>/dev/null; rm -rf "$SMTP_DIR"')
  for _ in $(seq 1 300); do
    SMTP_PORT="$(sed -n 's/.*"plain": *\([0-9]*\).*/\1/p' "$SMTP_DIR/ports.json" 2>/dev/null)"
    [ -n "$SMTP_PORT" ] && break
    sleep 0.1
  done
  if [ -z "$SMTP_PORT" ]; then
    give_up "Nie udało się uruchomić serwera SMTP na potrzeby zadania (python3-aiosmtpd, openssl)."
  fi
  detail "Serwer SMTP zadania: 127.0.0.1:$SMTP_PORT (bez szyfrowania, tylko ten komputer)"
fi
# $SAMPLES, $COMPANY, $DATA (and $SMTP_PORT, $FALCON_*) stand for the demo's
# folders and servers everywhere in the file, $YEAR for the year the demo
# company is seeded with: the stand-in replaces them, as it does for the test
# of the sample jobs (docs/sample-jobs.md).
subst() {
  # The values go in the environment: a password never stands on a command
  # line, which every user of the machine can read.
  printf '%s' "$1" | SAMPLES="$SAMPLES" COMPANY="$COMPANY" DATA="$DATA" SMTP_PORT="$SMTP_PORT" \
    FALCON_HOST="${FALCON_HOST:-}" FALCON_DB="${FALCON_DB:-}" FALCON_USER="${FALCON_USER:-}" \
    FALCON_PASSWORD="${FALCON_PASSWORD:-}" \
    "$BIN/optima-sim" subst SAMPLES COMPANY DATA SMTP_PORT FALCON_HOST FALCON_DB FALCON_USER FALCON_PASSWORD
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
    echo "Zadanie przykładowe $(basename "$JOB" .ui): $(header title)"
    if [ -n "${QZ_DEMO_OWN_COMPANY:-}" ]; then
      echo "    na nowej firmie demonstracyjnej (zadanie dopisuje przy każdym uruchomieniu: $(header repeat))"
    fi
  else
    printf 'wait 1500\nselect close\n' > "$QZ_UI_SCRIPT"
  fi
else
  echo "Przykładowe pliki do importu: $SAMPLES"
fi
# The ERP's call: when it does not reach the add-on, the stand-in's last
# line says why (in Polish), and it is shown before anything else.
PRINT_ERR="$(mktemp)"
CLEANUP+=('rm -f "$PRINT_ERR"')
PRINT_RC=0
"$BIN/optima-sim" print "${PRINT_ARGS[@]}" >> "$QZ_DEMO_LOG" 2> "$PRINT_ERR" || PRINT_RC=$?
cat "$PRINT_ERR" >> "$QZ_DEMO_LOG"
if [ "$PRINT_RC" != 0 ]; then
  why="$(sed -n 's/^optima-sim: //p' "$PRINT_ERR" | tail -n 1)"
  echo "    ${why:-Nie udało się uruchomić dodatku przez magistralę sesji (optima-sim: kod wyjścia $PRINT_RC)}"
fi
# The add-on ends after the call returns and leaves the company then: the
# checks wait for it, as long as a slow or busy machine takes (bounded).
addon_running() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:QZ.QZ 2>/dev/null | grep -q 'boolean true'
}
WAIT_LIMIT="${QZ_DEMO_WAIT:-180}"
STILL_RUNNING=""
waited=$SECONDS
while addon_running; do
  if [ $((SECONDS - waited)) -ge "$WAIT_LIMIT" ]; then
    STILL_RUNNING=1
    break
  fi
  sleep 0.2
done

NEW=""
if [ -f "$LOG" ]; then NEW="$(tail -n +"$((SEEN + 1))" "$LOG")"; fi
# A query of the company; a company still locked for a moment is waited for.
sql() {
  sqlite3 -cmd ".timeout 60000" -cmd ".load $BIN/qz_sqlite" -cmd "ATTACH '${DB//\'/\'\'}' AS CDN" "$@"
}
RC=0
if [ "$PRINT_RC" != 0 ]; then
  # Nothing of the job ran: its checks would only repeat that.
  RC=1
  [ -n "${QZ_DEMO_HEADLESS:-}" ] && [ -n "$JOB" ] && verdict 1
elif [ -n "$STILL_RUNNING" ] && [ -n "${QZ_DEMO_HEADLESS:-}" ] && [ -n "$JOB" ]; then
  # The company is still the add-on's: checks now would read it half done.
  RC=1
  echo "    dodatek nie zakończył pracy w ciągu $WAIT_LIMIT s po wywołaniu; sprawdzenia pominięte"
  verdict 1
elif [ -n "${QZ_DEMO_HEADLESS:-}" ] && [ -n "$JOB" ]; then
  # The run's account, as the import wrote it in the log.
  ACCOUNT="$(grep -o 'Rozliczenie importu: .*' <<<"$NEW" | tail -n 1 || true)"
  [ -n "$ACCOUNT" ] && echo "    $ACCOUNT"
  # "# account:" the numbers the run's account must show; run again on the
  # same company, the same records are all already there and none booked.
  numbers() { sed -n 's/.*przeczytano \([0-9]*\), zaksięgowano \([0-9]*\), już były \([0-9]*\), odrzucono \([0-9]*\), zmieniono \([0-9]*\).*/\1 \2 \3 \4 \5/p' <<<"$1"; }
  while IFS= read -r want; do
    [ -n "$want" ] || continue
    read -r wr wb wj wo wz <<<"$(numbers "$want")"
    read -r ar ab aj ao az <<<"$(numbers "$ACCOUNT")"
    if [ -z "${ar:-}" ]; then
      echo "    BRAK ROZLICZENIA IMPORTU w dzienniku (oczekiwano \"$want\")"
      RC=1
    elif [ "$ar $ab $aj $ao $az" = "$wr $wb $wj $wo $wz" ]; then
      echo "    rozliczenie zgodne z oczekiwanym"
    elif [ "$ar $ab $aj $ao" = "$wr 0 $((wb + wj)) $wo" ]; then
      echo "    rozliczenie zgodne z ponownym przebiegiem: nic nowego, $aj już było w firmie"
    else
      echo "    ROZLICZENIE NIEZGODNE: oczekiwano \"$want\""
      RC=1
    fi
  done < <(header account)
  # "# check: SQL => VALUE": the query's first row (columns joined by "|")
  # must be VALUE; a check without "=>" only asks for a number above 0
  # (those that hold are counted in one line).
  zgodne=0
  while IFS= read -r q; do
    [ -n "$q" ] || continue
    q="$(subst "$q")"
    want=""
    if [[ "$q" == *" => "* ]]; then
      want="${q##* => }"
      q="${q% => *}"
    fi
    # The first row (the rest read to the end: a query's error or a long
    # answer is a result to compare, never an end of the demo).
    N="$(sql -separator '|' :memory: "$q" 2>&1 | sed -n 1p)" || true
    detail "--- sprawdzenie: $q -> $N"
    if [ -n "$want" ]; then
      if [ "$N" = "$want" ]; then
        echo "    sprawdzenie: $want - zgodne"
      else
        echo "    SPRAWDZENIE NIEZGODNE: oczekiwano \"$want\", w bazie \"$N\""
        RC=1
      fi
    elif ! [[ "$N" =~ ^[0-9]+(\.[0-9]+)?$ ]] || [ "$(awk -v n="$N" 'BEGIN { print (n > 0) }')" != 1 ]; then
      echo "    SPRAWDZENIE NIEZGODNE: $q -> $N"
      RC=1
    else
      zgodne=$((zgodne + 1))
    fi
  done < <(header check)
  [ "$zgodne" = 0 ] || echo "    sprawdzenia danych w bazie: $zgodne zgodne (zapytania w $QZ_DEMO_LOG)"
  while IFS= read -r f; do
    [ -n "$f" ] || continue
    f="$(subst "$f")"
    if [ -e "$f" ]; then echo "    plik zapisany: $f"; else echo "    BRAK PLIKU: $f"; RC=1; fi
  done < <(header file)
  while IFS= read -r q; do
    [ -n "$q" ] || continue
    detail "--- $(header title) - zapisane dane ($COMPANY):"
    sql -header -column :memory: "$(subst "$q")" >> "$QZ_DEMO_LOG" 2>&1 || true
    sql -header -column :memory: "$(subst "$q")" 2>/dev/null | head -n 12 | sed 's/^/    /' || true
  done < <(header show)
  if [ -n "$SMTP_DIR" ]; then
    echo "    poczta odebrana przez serwer SMTP zadania: $(find "$SMTP_DIR/msgs" -name '*.eml' 2>/dev/null | wc -l) wiadomości"
  fi
  if grep -q 'Skrypt UI przerwany' <<<"$NEW"; then
    echo "    $(grep -o 'Skrypt UI przerwany.*' <<<"$NEW" | head -n 1)"
    RC=1
  fi
  verdict "$RC"
fi
if [ -n "$NEW" ]; then
  detail "--- dziennik dodatku: $LOG" "$NEW"
  if [ -n "${QZ_DEMO_OWN_COMPANY:-}" ]; then
    echo "Dziennik dodatku (firma zadania usunięta po przebiegu): w $QZ_DEMO_LOG"
  else
    echo "Dziennik dodatku: $LOG"
  fi
fi
exit "$RC"
