#!/usr/bin/env bash
# Load run of kalvor-server on loopback, by hand (not part of scripts/test):
#   bash bench/server/run.sh [BUILD_DIR] [DURATION]
# Needs wrk and nginx (apt-get install wrk nginx-light). Everything runs on 127.0.0.1, is
# bounded in time, and stops by itself. Prints requests per second and p99 for:
#   nginx serving a static file of the catalogue's size     (the reference read rate)
#   get_all_asset_info                                       (a read)
#   raw small writes with fdatasync, one after another       (the reference write rate)
#   add_asset_to_user, every request a changed ledger        (a durable write)
#   token                                                    (with the password-hash cost)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
duration=${2:-10}
conns=200
threads=$(( $(nproc) < 4 ? $(nproc) : 4 ))
server_bin=$build/server/kalvor-server
for tool in wrk nginx; do
  command -v $tool >/dev/null || { echo "bench: $tool is missing (apt-get install wrk nginx-light)"; exit 2; }
done
[ -x "$server_bin" ] || { echo "bench: build $server_bin first"; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  [ -f "$work/nginx.pid" ] && kill -TERM "$(cat "$work/nginx.pid")" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port=$(( 20000 + RANDOM % 20000 ))
nginx_port=$(( port + 1 ))
hash_cost=${HASH_COST:-interactive}
"$server_bin" --host 127.0.0.1 --port "$port" --data "$work/data" --threads 256 --connections ${CONNECTIONS:-64} \
  --hash-cost "$hash_cost" --access-log off 2>"$work/server.log" &
pids+=($!)
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break; sleep 0.05; done

post() { # path body [token]
  local auth=()
  [ -n "${3:-}" ] && auth=(-H "Authorization: Bearer $3")
  curl -s -X POST "http://127.0.0.1:$port/api/$1/" -H 'Content-Type: application/json;charset=utf-8' "${auth[@]}" -d "$2"
}
profile=$(post create_user '{"data":{"password":"bench-device","name":"","email":"","agent_ref_code":""}}')
user=$(echo "$profile" | sed -E 's/.*"user_id":([0-9]+).*/\1/')
username=$(echo "$profile" | sed -E 's/.*"username":"([^"]+)".*/\1/')
login_body="{\"username\":\"$username\",\"password\":\"bench-device\",\"version\":\"15\"}"
token=$(post token "$login_body" | sed -E 's/.*"access":"([^"]+)".*/\1/')

# nginx: the catalogue reply as a static file.
mkdir -p "$work/www"
curl -s "http://127.0.0.1:$port/api/get_all_asset_info?" -H "Authorization: Bearer $token" >"$work/www/catalogue.json"
cat >"$work/nginx.conf" <<CONF
worker_processes $threads;
pid $work/nginx.pid;
error_log $work/nginx.err;
events { worker_connections 4096; }
http {
  access_log off;
  server { listen 127.0.0.1:$nginx_port; root $work/www; }
}
CONF
nginx -c "$work/nginx.conf" -p "$work"
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/$nginx_port) 2>/dev/null && break; sleep 0.05; done

cat >"$work/ledger.lua" <<LUA
local n = 0
request = function()
  n = n + 1
  local body = '{"data":[{"user_id":$user,"asset_id":6947,"qty":' .. n .. ',"qty_used":0}],"next_service":[],"user_id":$user}'
  return wrk.format("POST", "/api/add_asset_to_user/", {["Content-Type"] = "application/json;charset=utf-8",
    ["Authorization"] = "Bearer $token"}, body)
end
LUA
cat >"$work/token.lua" <<LUA
wrk.method = "POST"
wrk.body = '$login_body'
wrk.headers["Content-Type"] = "application/json;charset=utf-8"
LUA

row() { # label, wrk output
  local rps p99
  rps=$(echo "$2" | awk '/Requests\/sec/ {print $2}')
  p99=$(echo "$2" | awk '$1 == "99%" {print $2}')
  printf "%-44s %12s req/s   p99 %s\n" "$1" "$rps" "$p99"
  echo "$rps"
}
run_wrk() { wrk -t"$threads" -c"$1" -d"${duration}s" --latency "${@:2}" 2>&1; }

echo "kalvor-server bench: $conns connections, $threads wrk threads, ${duration}s each, $(nproc) cores, hash cost $hash_cost"
out=$(run_wrk $conns "http://127.0.0.1:$nginx_port/catalogue.json"); nginx_rps=$(row "nginx static file (catalogue size)" "$out" | tail -1)
row "nginx static file (catalogue size)" "$out" | head -1
out=$(run_wrk $conns -H "Authorization: Bearer $token" "http://127.0.0.1:$port/api/get_all_asset_info?")
read_rps=$(row "get_all_asset_info" "$out" | tail -1); row "get_all_asset_info" "$out" | head -1
read_p99=$(echo "$out" | awk '$1 == "99%" {print $2}')

# Raw small durable writes: 4 KiB appends, each followed by fdatasync (dd's oflag=dsync).
writes=2000
start=$(date +%s.%N)
dd if=/dev/zero of="$work/fsync.bin" bs=4k count=$writes oflag=dsync status=none
end=$(date +%s.%N)
fsync_rps=$(awk -v n=$writes -v a="$start" -v b="$end" 'BEGIN {printf "%.0f", n / (b - a)}')
printf "%-44s %12s req/s\n" "raw 4 KiB write + fdatasync (one at a time)" "$fsync_rps"

out=$(run_wrk $conns -s "$work/ledger.lua" "http://127.0.0.1:$port")
write_rps=$(row "add_asset_to_user (durable, group commit)" "$out" | tail -1); row "add_asset_to_user (durable, group commit)" "$out" | head -1
case $hash_cost in
  min) cost="Argon2id min: 8 KiB, 1 pass" ;;
  moderate) cost="Argon2id moderate: 256 MiB, 3 passes" ;;
  *) cost="Argon2id interactive: 64 MiB, 2 passes" ;;
esac
out=$(run_wrk 16 -s "$work/token.lua" "http://127.0.0.1:$port/api/token/")
row "token, 16 connections ($cost)" "$out" | head -1

awk -v r="$read_rps" -v n="$nginx_rps" -v w="$write_rps" -v f="$fsync_rps" -v p="$read_p99" 'BEGIN {
  printf "ratios: read/nginx %.2f (target >= 0.5, p99 %s, target < 5ms), write/fdatasync %.2f (target >= 1)\n", r / n, p, w / f }'
