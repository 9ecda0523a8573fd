#!/usr/bin/env bash
# A private CUPS for the label-printing test: a cupsd of its own (its
# configuration, spool and socket under /tmp, no TCP) with one raw queue
# "QZ_ZEBRA_TEST" whose device is an IPP printer on loopback: ippeveprinter,
# which keeps every document it receives, byte for byte, in a folder.
#   cups_test_sink.sh start   prints the shell lines that export
#                             QZ_TEST_CUPS_SERVER (the cupsd socket),
#                             QZ_TEST_CUPS_QUEUE, QZ_TEST_CUPS_SINK (the folder
#                             of received documents), QZ_TEST_CUPS_PIDS and
#                             QZ_TEST_CUPS_DIR
#   cups_test_sink.sh stop "PIDS" DIR
# ippeveprinter always starts an Avahi client, which needs a system D-Bus; it
# gets a private bus of its own (nothing is advertised: -r off). cupsd runs its
# backends as user lp, so the spool is group lp.
set -euo pipefail
case "${1:-}" in
start)
  for p in cupsd ippeveprinter dbus-daemon; do
    command -v "$p" >/dev/null || [ -x "/usr/sbin/$p" ] ||
      { echo "$p is not installed (scripts/install-deps.sh)" >&2; exit 1; }
  done
  [ -x /usr/lib/cups/backend/ipp ] || { echo "the CUPS ipp backend is missing (cups-daemon)" >&2; exit 1; }
  PATH="$PATH:/usr/sbin"
  dir=$(mktemp -d /tmp/qz-cups.XXXXXX)
  chmod 755 "$dir"
  mkdir -p "$dir"/{spool,tmp,cache,state,log,ppd,sink}
  pids=()
  cleanup_on_error() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf -- "$dir"
  }
  trap cleanup_on_error ERR
  # A free loopback port for the IPP printer.
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  dbus-daemon --session --nofork --address="unix:path=$dir/dbus.sock" >"$dir/log/dbus.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do [ -S "$dir/dbus.sock" ] && break; sleep 0.1; done
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/dbus.sock" ippeveprinter -p "$port" -n localhost -r off -k \
    -d "$dir/sink" -f application/vnd.cups-raw,application/octet-stream -m "ZPL sink" QZ_SINK \
    >"$dir/log/ippeveprinter.log" 2>&1 &
  pids+=($!)
  cat >"$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  {
    echo "ServerRoot $dir"
    echo "RequestRoot $dir/spool"
    echo "TempDir $dir/tmp"
    echo "CacheDir $dir/cache"
    echo "StateDir $dir/state"
    echo "AccessLog $dir/log/access_log"
    echo "ErrorLog $dir/log/error_log"
    echo "PageLog $dir/log/page_log"
    if [ "$(id -u)" -eq 0 ]; then echo "User lp"; echo "Group lp"; fi
  } >"$dir/cups-files.conf"
  # A queue without a PPD is raw: the job's bytes go to the device unchanged.
  cat >"$dir/printers.conf" <<EOF
<Printer QZ_ZEBRA_TEST>
Info Label printer sink of the tests
DeviceURI ipp://localhost:$port/ipp/print
State Idle
Accepting Yes
Shared No
</Printer>
EOF
  if [ "$(id -u)" -eq 0 ]; then chown root:lp "$dir/spool" "$dir/tmp"; chmod 1770 "$dir/spool" "$dir/tmp"; fi
  cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.log" 2>&1 &
  pids+=($!)
  ready=
  for _ in $(seq 1 100); do
    if [ -S "$dir/cups.sock" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then ready=1; break; fi
    sleep 0.1
  done
  if [ -z "$ready" ]; then
    cat "$dir"/log/*.log "$dir/log/error_log" >&2 2>/dev/null || true
    cleanup_on_error
    exit 1
  fi
  trap - ERR
  echo "export QZ_TEST_CUPS_SERVER='$dir/cups.sock' QZ_TEST_CUPS_QUEUE=QZ_ZEBRA_TEST QZ_TEST_CUPS_SINK='$dir/sink'"
  echo "export QZ_TEST_CUPS_PIDS='${pids[*]}' QZ_TEST_CUPS_DIR='$dir'"
  ;;
stop)
  pids=${2:?pids}
  dir=${3:?dir}
  # Stopped by their own pids, the printers first, then the bus.
  for p in $(echo "$pids" | tr ' ' '\n' | tac); do kill -TERM "$p" 2>/dev/null || true; done
  for p in $pids; do
    for _ in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  done
  case "$dir" in /tmp/qz-cups.*) rm -rf -- "$dir" ;; esac
  ;;
*)
  echo "usage: $0 start | stop \"PIDS\" DIR" >&2
  exit 2
  ;;
esac
