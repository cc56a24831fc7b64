#!/usr/bin/env bash
# Runs every benchmark. Each prints lines of the form
#   bench NAME VALUE UNIT budget BUDGET ok|over
# Shell benchmarks are bench/*.bench.sh, TypeScript ones bench/*.bench.ts.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
for f in bench/*.bench.sh; do
  [ -e "$f" ] || continue
  bash "$f" || status=1
done
for f in bench/*.bench.ts; do
  [ -e "$f" ] || continue
  npx tsx "$f" || status=1
done
exit $status
