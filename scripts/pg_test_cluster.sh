#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests: its data and socket folders
# under /tmp, no TCP, a password for the user postgres.
#   pg_test_cluster.sh start   prints the shell lines that export
#                              QZ_TEST_PGHOST, QZ_TEST_PGPORT, QZ_TEST_PGUSER,
#                              QZ_TEST_PGPASSWORD and QZ_TEST_PGPID
#   pg_test_cluster.sh stop PID DIR
# initdb refuses to run as root, so the cluster belongs to the package's
# postgres user when the script runs as root.
set -euo pipefail
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bindir" ] || { echo "PostgreSQL is not installed (scripts/install-deps.sh)" >&2; exit 1; }
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case "${1:-}" in
start)
  dir=$(mktemp -d /tmp/qz-pg.XXXXXX)
  chmod 755 "$dir"
  mkdir -p "$dir/data" "$dir/sock"
  port=54329
  pw=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  printf '%s\n' "$pw" > "$dir/pw"
  [ "$(id -u)" -eq 0 ] && chown -R postgres "$dir"
  chmod 600 "$dir/pw"
  as_owner "$bindir/initdb" -D "$dir/data" -U postgres --auth=scram-sha-256 --pwfile="$dir/pw" \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-k $dir/sock -c listen_addresses='' -p $port" start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  pid=$(head -1 "$dir/data/postmaster.pid")
  echo "export QZ_TEST_PGHOST='$dir/sock' QZ_TEST_PGPORT='$port' QZ_TEST_PGUSER=postgres"
  echo "export QZ_TEST_PGPASSWORD='$pw' QZ_TEST_PGPID='$pid' QZ_TEST_PGDIR='$dir'"
  ;;
stop)
  pid=${2:?pid}
  dir=${3:?dir}
  # Fast shutdown by the server's own pid; wait until it is gone.
  kill -INT "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  case "$dir" in /tmp/qz-pg.*) rm -rf -- "$dir" ;; esac
  ;;
*)
  echo "usage: $0 start | stop PID DIR" >&2
  exit 2
  ;;
esac
