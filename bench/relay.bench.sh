#!/usr/bin/env bash
# The relay's load figures (relay/bench/load.ts): workerd on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh >/dev/null
exec node_modules/.bin/tsx relay/bench/load.ts
