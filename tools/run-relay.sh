#!/usr/bin/env bash
# Runs the relay in workerd on loopback, with the auth stand-in as its sign-in
# service when the stand-in is present, until stopped (Ctrl-C).
#   RELAY_PORT (default 8787), AUTH_PORT (default 54321),
#   APP_ORIGINS (default: the program's page origin and the Vite dev server),
#   SUPABASE_URL (used when there is no stand-in),
#   RELAY_STATE (default build/relay-state: the relay's storage, kept between runs).
set -euo pipefail
cd "$(dirname "$0")/.."

relay_port=${RELAY_PORT:-8787}
auth_port=${AUTH_PORT:-54321}
origins=${APP_ORIGINS:-"nibbo://app http://localhost:5317"}
state=$(realpath -m "${RELAY_STATE:-build/relay-state}")
mkdir -p "$state"

pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop EXIT
trap 'exit 0' INT TERM

auth_url=${SUPABASE_URL:-}
if [ -f tools/auth-standin/main.ts ]; then
  ready=$(mktemp)
  rm -f "$ready"
  npx tsx tools/auth-standin/main.ts --port "$auth_port" --ready-file "$ready" &
  auth_pid=$!
  pids+=("$auth_pid")
  # A busy machine may take a while to start it: wait while it runs, two minutes at most.
  for _ in $(seq 1200); do
    [ -s "$ready" ] && break
    kill -0 "$auth_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$ready" ] || { echo "the auth stand-in did not start" >&2; exit 1; }
  auth_url=$(node -e 'process.stdout.write(JSON.parse(require("fs").readFileSync(process.argv[1],"utf8")).origin)' "$ready")
  rm -f "$ready"
elif [ -z "$auth_url" ]; then
  echo "No auth stand-in here and no SUPABASE_URL set: every sign-in will be refused." >&2
fi

# Wrangler would otherwise reach out for request metadata, metrics and error reports.
export CLOUDFLARE_CF_FETCH_ENABLED=false WRANGLER_SEND_METRICS=false WRANGLER_SEND_ERROR_REPORTS=false CLOUDFLARE_TELEMETRY_DISABLED=1
cd relay
npx wrangler dev --ip 127.0.0.1 --port "$relay_port" \
  --persist-to "$state" --show-interactive-dev-session=false --log-level warn \
  --var "SUPABASE_URL:$auth_url" --var "APP_ORIGINS:$origins" &
relay_pid=$!
pids+=("$relay_pid")

# The address is given out only once the relay takes connections (two minutes at most).
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$relay_port") 2>/dev/null; }
for _ in $(seq 1200); do
  listening && break
  kill -0 "$relay_pid" 2>/dev/null || break
  sleep 0.1
done
listening || { echo "the relay did not start" >&2; exit 1; }
echo "relay http://127.0.0.1:$relay_port"
[ -n "$auth_url" ] && echo "auth $auth_url"
wait -n "${pids[@]}"
