#!/usr/bin/env bash
# Load run of kalvor-server on loopback, by hand (not part of scripts/test):
#   bash bench/server/run.sh [BUILD_DIR] [DURATION]
# Needs wrk, nginx and python3 (apt-get install wrk nginx-light python3); PostgreSQL's server
# binaries for the PostgreSQL half (scripts/setup installs them; skipped without). Everything
# runs on 127.0.0.1, is bounded in time, and stops by itself. Prints, on SQLite then on
# PostgreSQL:
#   nginx serving a static file of the catalogue's bytes, 50 and 200 connections (the reference)
#   get_all_asset_info with a token, 50 and 200 connections (a read)
#   raw in-place 4 KiB pwrite + fdatasync, one after another (the reference write rate)
#   add_asset_to_user from PLAYERS players, every request a new quantity (a durable write)
#   a request with 1,000 idle connections open; the RSS with 10,000 idle connections
#   the peak RSS of the run; token (with the password-hash cost)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
duration=${2:-10}
players=${PLAYERS:-200}
threads=$(( $(nproc) < 4 ? $(nproc) : 4 ))
server_bin=$build/server/kalvor-server
hash_cost=${HASH_COST:-interactive}
for tool in wrk nginx python3 curl; do
  command -v $tool >/dev/null || { echo "bench: $tool is missing (apt-get install wrk nginx-light python3 curl)"; exit 2; }
done
[ -x "$server_bin" ] || { echo "bench: build $server_bin first"; exit 2; }

work=$(mktemp -d)
chmod 755 "$work"
pids=()
pg_stop=""
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  [ -f "$work/nginx.pid" ] && kill -TERM "$(cat "$work/nginx.pid")" 2>/dev/null || true
  [ -n "$pg_stop" ] && eval "$pg_stop" >/dev/null 2>&1 || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

wait_port() { for _ in $(seq 200); do (exec 3<>/dev/tcp/127.0.0.1/$1) 2>/dev/null && return 0; sleep 0.05; done; return 1; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
hwm_kb() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }

row() { # label, wrk output: prints the row; sets rps and p99
  rps=$(echo "$2" | awk '/Requests\/sec/ {print $2}')
  p99=$(echo "$2" | awk '$1 == "99%" {print $2}')
  printf "  %-52s %12s req/s   p99 %s\n" "$1" "$rps" "$p99"
}
run_wrk() { wrk -t"$threads" -c"$1" -d"${duration}s" --latency "${@:2}" 2>&1; }

# The raw durable write rate of this disk: one 4 KiB block written in place and synced, for
# 3 s. Measured right before each ledger run: the disk is shared and its rate drifts.
raw_sync_rate() {
python3 - "$work/fsync.bin" >"$work/fsync.rate" <<'PY'
import os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)
block = b"\0" * 4096
os.pwrite(fd, block, 0); os.fsync(fd)
n, start = 0, time.monotonic()
while time.monotonic() - start < 3:
    os.pwrite(fd, block, 0); os.fdatasync(fd); n += 1
print(round(n / (time.monotonic() - start)))
PY
  cat "$work/fsync.rate"
}
# nginx serves the catalogue's bytes (written once the first server answers them).
nginx_port=$(( 20000 + RANDOM % 20000 ))
mkdir -p "$work/www"
cat >"$work/nginx.conf" <<CONF
worker_processes $threads;
pid $work/nginx.pid;
error_log $work/nginx.err;
events { worker_connections 20000; }
http {
  access_log off;
  server { listen 127.0.0.1:$nginx_port; root $work/www; }
}
CONF

# The ledger load: every request a new quantity for one of the players in file $1. wrk runs a
# Lua state per thread; the thread's number (set in setup) keeps their quantities apart.
make_lua() {
  echo "local players = {"
  while read -r u t _; do echo "  {$u, \"$t\"},"; done <"$1"
  echo "}"
  cat <<'LUA'
local made = 0
function setup(thread)
  thread:set("id", made)
  made = made + 1
end
function init(args) nthreads = tonumber(args[1]) or 1 end
local n = 0
request = function()
  n = n + 1
  local seq = n * nthreads + id
  local p = players[(seq % #players) + 1]
  local body = '{"data":[{"user_id":' .. p[1] .. ',"asset_id":6947,"qty":' .. seq ..
    ',"qty_used":0}],"next_service":[],"user_id":' .. p[1] .. '}'
  return wrk.format("POST", "/api/add_asset_to_user/", {["Content-Type"] = "application/json;charset=utf-8",
    ["Authorization"] = "Bearer " .. p[2]}, body)
end
LUA
}

# One backend's run: $1 label, then the server's --db arguments (none for SQLite).
bench_backend() {
  local label=$1; shift
  "$server_bin" --host 127.0.0.1 --port 0 --print-port --data "$work/data-$label" --threads 64 \
    --connections ${CONNECTIONS:-32} --hash-cost "$hash_cost" --access-log off "$@" \
    >"$work/port-$label" 2>"$work/server-$label.log" &
  local server_pid=$!
  pids+=($server_pid)
  for _ in $(seq 200); do [ -s "$work/port-$label" ] && break; sleep 0.05; done
  local port; port=$(head -1 "$work/port-$label")
  wait_port "$port" || { echo "bench: the server did not start"; cat "$work/server-$label.log"; exit 1; }

  post() { # path body [token]
    local auth=()
    [ -n "${3:-}" ] && auth=(-H "Authorization: Bearer $3")
    curl -s -X POST "http://127.0.0.1:$port/api/$1/" -H 'Content-Type: application/json;charset=utf-8' "${auth[@]}" -d "$2"
  }
  # The players: an account and a token each, made a few at a time.
  export -f post; export port
  seq "$players" | xargs -P 8 -I{} bash -c '
    p=$(post create_user "{\"data\":{\"password\":\"bench-{}\",\"name\":\"\",\"email\":\"\",\"agent_ref_code\":\"\"}}")
    u=$(echo "$p" | sed -E "s/.*\"user_id\":([0-9]+).*/\1/")
    n=$(echo "$p" | sed -E "s/.*\"username\":\"([^\"]+)\".*/\1/")
    t=$(post token "{\"username\":\"$n\",\"password\":\"bench-{}\",\"version\":\"15\"}" | sed -E "s/.*\"access\":\"([^\"]+)\".*/\1/")
    echo "$u $t $n bench-{}"' >"$work/players-$label"
  read -r user token username password <"$work/players-$label"
  login_body="{\"username\":\"$username\",\"password\":\"$password\",\"version\":\"15\"}"
  [ -s "$work/www/catalogue.json" ] || curl -s "http://127.0.0.1:$port/api/get_all_asset_info?" -H "Authorization: Bearer $token" >"$work/www/catalogue.json"
  if [ ! -f "$work/nginx.pid" ]; then nginx -c "$work/nginx.conf" -p "$work"; wait_port "$nginx_port"; fi

  make_lua "$work/players-$label" >"$work/ledger-$label.lua"
  head -1 "$work/players-$label" >"$work/one-$label"
  make_lua "$work/one-$label" >"$work/ledger-one-$label.lua"
  cat >"$work/token.lua" <<LUA
wrk.method = "POST"
wrk.body = '$login_body'
wrk.headers["Content-Type"] = "application/json;charset=utf-8"
LUA

  echo "$label:"
  # The peak RSS of the reads alone: the accounts' password hashes came before (5 resets VmHWM).
  echo 5 >"/proc/$server_pid/clear_refs" 2>/dev/null || true
  # nginx and the server in turn, twice, the better run of each counted: the machine's other
  # load comes and goes, and a ratio of two runs far apart in time would measure that.
  local read50 read200 nginx50 nginx200 p99_50 p99_200 ngp99_50 ngp99_200
  best() { # conns url [wrk args]: prints "rps p99" of the better of two runs
    local a b
    a=$(run_wrk "$@" | awk '/Requests\/sec/ {r=$2} $1 == "99%" {p=$2} END {print r, p}')
    sleep 1
    b=$(run_wrk "$@" | awk '/Requests\/sec/ {r=$2} $1 == "99%" {p=$2} END {print r, p}')
    awk -v a="$a" -v b="$b" 'BEGIN { split(a, x, " "); split(b, y, " "); print (x[1] + 0 >= y[1] + 0) ? a : b }'
  }
  for conns in 50 200; do
    read -r ng ngp < <(best $conns "http://127.0.0.1:$nginx_port/catalogue.json")
    read -r rd rdp < <(best $conns -H "Authorization: Bearer $token" "http://127.0.0.1:$port/api/get_all_asset_info?")
    printf "  %-52s %12s req/s   p99 %s\n" "nginx static file, $conns connections" "$ng" "$ngp"
    printf "  %-52s %12s req/s   p99 %s\n" "get_all_asset_info, $conns connections" "$rd" "$rdp"
    if [ $conns = 50 ]; then nginx50=$ng; read50=$rd; p99_50=$rdp; ngp99_50=$ngp;
    else nginx200=$ng; read200=$rd; p99_200=$rdp; ngp99_200=$ngp; fi
  done
  local read_hwm; read_hwm=$(hwm_kb $server_pid)
  local fsync_rps; fsync_rps=$(raw_sync_rate)
  printf "  %-52s %12s req/s\n" "raw in-place 4 KiB pwrite + fdatasync" "$fsync_rps"
  out=$(run_wrk 200 -s "$work/ledger-$label.lua" "http://127.0.0.1:$port" -- "$threads")
  row "add_asset_to_user, $players players, 200 connections" "$out"; local write_rps=$rps
  out=$(run_wrk 200 -s "$work/ledger-one-$label.lua" "http://127.0.0.1:$port" -- "$threads")
  row "add_asset_to_user, 1 player, 200 connections" "$out"; local write_one=$rps

  # Idle connections: opened and left silent; then one request is timed.
  python3 - "$port" "$server_pid" "$token" <<'PY'
import socket, sys, time, http.client
port, pid, token = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def rss():
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS"): return int(line.split()[1])
base = rss()
for count in (1000, 10000):
    socks = []
    for _ in range(count):
        s = socket.create_connection(("127.0.0.1", port)); socks.append(s)
    time.sleep(0.5)
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    start = time.monotonic()
    c.request("GET", "/api/get_all_asset_info?", headers={"Authorization": "Bearer " + token})
    c.getresponse().read()
    ms = (time.monotonic() - start) * 1000
    print(f"  {count:>6} idle connections open: a request answered in {ms:.1f} ms; RSS {rss() / 1024:.1f} MiB (idle server {base / 1024:.1f} MiB)")
    c.close()
    for s in socks: s.close()
    time.sleep(0.5)
PY
  case $hash_cost in
    min) cost="Argon2id min: 8 KiB, 1 pass" ;;
    moderate) cost="Argon2id moderate: 256 MiB, 3 passes" ;;
    *) cost="Argon2id interactive: 64 MiB, 2 passes" ;;
  esac
  out=$(run_wrk 16 -s "$work/token.lua" "http://127.0.0.1:$port/api/token/")
  row "token, 16 connections ($cost)" "$out"
  awk -v a="$read_hwm" -v b="$(hwm_kb $server_pid)" \
    'BEGIN { printf "  peak RSS: %.1f MiB under the reads, %.1f MiB over the run (the password hashes of token)\n", a / 1024, b / 1024 }'
  awk -v r50="$read50" -v n50="$nginx50" -v r200="$read200" -v n200="$nginx200" -v w="$write_rps" \
      -v w1="$write_one" -v f="$fsync_rps" -v a="$p99_50" -v b="$p99_200" -v na="$ngp99_50" \
      -v nb="$ngp99_200" 'BEGIN {
    printf "  ratios: read/nginx %.2f at 50 (p99 %s, nginx %s), %.2f at 200 (p99 %s, nginx %s); ledger/raw sync %.2f (%d players), %.2f (1 player)\n",
      r50 / n50, a, na, r200 / n200, b, nb, w / f, '"$players"', w1 / f }'
  kill -TERM $server_pid; wait $server_pid 2>/dev/null || true
}

echo "kalvor-server bench: $threads wrk threads, ${duration}s each, $(nproc) cores, hash cost $hash_cost"
bench_backend sqlite

# PostgreSQL: a throwaway cluster in the run's folder, durable (fsync and synchronous commit on).
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
if [ -z "$pg_bin" ] || [ ! -x "$pg_bin/initdb" ]; then
  echo "postgresql: skipped (no server binaries in /usr/lib/postgresql/*/bin)"
  exit 0
fi
as=()
pg_user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then as=(runuser -u nobody --); pg_user=nobody; chown nobody "$work"; fi
"${as[@]}" "$pg_bin/initdb" -D "$work/pg" -U "$pg_user" --auth=trust --encoding=UTF8 --locale=C.UTF-8 >"$work/initdb.out" 2>&1
"${as[@]}" "$pg_bin/pg_ctl" -D "$work/pg" -l "$work/pg.log" -w -o "-k $work -c listen_addresses='' -c max_connections=300" start >/dev/null
pg_stop="${as[*]} $pg_bin/pg_ctl -D $work/pg -m fast -w stop"
"${as[@]}" "$pg_bin/createdb" -h "$work" -U "$pg_user" kalvor
bench_backend postgresql --db "postgresql:///kalvor?host=$work&user=$pg_user"
