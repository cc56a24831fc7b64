#!/usr/bin/env bash
# Runs the relay in workerd on loopback, with the auth stand-in as its sign-in
# service when the stand-in is present, until stopped (Ctrl-C or TERM), which
# stops everything it started.
#   RELAY_PORT (default 8787), AUTH_PORT (default 54321),
#   APP_ORIGINS (default: the program's page origin and the Vite dev server),
#   SUPABASE_URL (used when there is no stand-in),
#   RELAY_STATE (default build/relay-state: the relay's storage and ticket
#   key, and the stand-in's keys and accounts, kept between runs).
set -euo pipefail
cd "$(dirname "$0")/.."

relay_port=${RELAY_PORT:-8787}
auth_port=${AUTH_PORT:-54321}
origins=${APP_ORIGINS:-"nibbo://app http://localhost:5317"}
state=$(realpath -m "${RELAY_STATE:-build/relay-state}")
mkdir -p "$state"

# Each child runs in a session of its own, so a stop reaches its whole tree
# (npm, Wrangler and the workerd they start) and Ctrl-C reaches it only
# through this script.
groups=()
stop() {
  trap - INT TERM
  local g
  for g in "${groups[@]}"; do kill -TERM -- "-$g" 2>/dev/null || true; done
  for _ in $(seq 100); do
    local left=0
    for g in "${groups[@]}"; do kill -0 -- "-$g" 2>/dev/null && left=1; done
    [ "$left" = 0 ] && return
    sleep 0.1
  done
  for g in "${groups[@]}"; do kill -KILL -- "-$g" 2>/dev/null || true; done
}
trap stop EXIT
trap 'exit 0' INT TERM

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
check_free() {
  if listening "$1"; then
    echo "port $1 is already in use (set $2 to another port, or stop what listens there)" >&2
    exit 1
  fi
}
check_free "$relay_port" RELAY_PORT

auth_url=${SUPABASE_URL:-}
if [ -f tools/auth-standin/main.ts ]; then
  check_free "$auth_port" AUTH_PORT
  ready=$(mktemp)
  rm -f "$ready"
  setsid node_modules/.bin/tsx tools/auth-standin/main.ts --port "$auth_port" --ready-file "$ready" \
    --state-dir "$state/auth-standin" &
  auth_pid=$!
  groups+=("$auth_pid")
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

# The key that signs socket tickets, made once and kept with the state, so no
# refused upgrade reaches an object; a file rather than the command line,
# which every local user can read.
secrets="$state/relay-secrets.env"
if [ ! -s "$secrets" ]; then
  (umask 077 && echo "TICKET_SECRET=$(head -c 32 /dev/urandom | base64 | tr -d '=+/')" > "$secrets.new")
  mv "$secrets.new" "$secrets"
fi

# Wrangler would otherwise reach out for request metadata, metrics and error reports.
export CLOUDFLARE_CF_FETCH_ENABLED=false WRANGLER_SEND_METRICS=false WRANGLER_SEND_ERROR_REPORTS=false CLOUDFLARE_TELEMETRY_DISABLED=1
(
  cd relay
  exec setsid node_modules/.bin/wrangler dev --ip 127.0.0.1 --port "$relay_port" \
    --persist-to "$state" --env-file "$secrets" --show-interactive-dev-session=false --log-level warn \
    --var "SUPABASE_URL:$auth_url" --var "APP_ORIGINS:$origins"
) &
relay_pid=$!
groups+=("$relay_pid")

# The address is given out only once the relay takes connections (two minutes at most).
for _ in $(seq 1200); do
  listening "$relay_port" && break
  kill -0 "$relay_pid" 2>/dev/null || break
  sleep 0.1
done
listening "$relay_port" || { echo "the relay did not start" >&2; exit 1; }
echo "relay http://127.0.0.1:$relay_port"
[ -n "$auth_url" ] && echo "auth $auth_url"
# Until stopped, or until one of them ends on its own.
set +e
wait -n "${groups[@]}"
echo "the relay or the auth stand-in stopped; stopping the other" >&2
exit 1
