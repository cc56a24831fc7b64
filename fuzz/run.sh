#!/usr/bin/env bash
# Runs one fuzz target of the host.
#
#   fuzz/run.sh short NAME BINARY WORKDIR   (CTest, inside make test)
#   fuzz/run.sh long  NAME BINARY WORKDIR   (make fuzz)
#
# short: replays every input of fuzz/regressions/NAME whole, then fuzzes for a
# fixed number of runs from a fixed seed, starting from fuzz/corpus/NAME, so
# the same tree always runs the same inputs: without address randomisation,
# without the mutations that copy in values the program compared or searched
# for (some are clock readings and addresses), with leaks looked for once at
# the end instead of after any input whose allocations seem unbalanced (that
# look is an extra run, which the timer below can set off), and without the
# per-input timer, whose signal can break into the sign-in listener's wait;
# CTest's time-out stands in for it.
# FUZZ_SHORT_RUNS overrides the count.
# long: fuzzes for FUZZ_SECONDS (300) from FUZZ_SEED (0: a fresh one) in
# FUZZ_JOBS processes (1), keeping what it learns in WORKDIR/NAME/corpus
# across runs and any crashing input in WORKDIR/NAME/crashes. An input that
# crashed belongs, once the fault is fixed, in fuzz/regressions/NAME.
set -euo pipefail
mode=$1 name=$2 binary=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/corpus/$name
regressions=$here/regressions/$name

# The longest input worth trying: a page call with the largest secret, a
# request line past its limit, an address past any page's.
case $name in
  bridge_message) max_len=48000 short_runs=25000 ;;
  signin_request) max_len=4096 short_runs=30000 ;;
  asset_path) max_len=4096 short_runs=300000 ;;
  *) echo "unknown fuzz target $name" >&2; exit 2 ;;
esac

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
options=(-max_len="$max_len" -timeout=10 -print_final_stats=1)
[ -f "$here/$name.dict" ] && options+=(-dict="$here/$name.dict")
mkdir -p "$work/$name"

case $mode in
  short)
    if compgen -G "$regressions/*" >/dev/null; then
      "$binary" "${options[@]}" "$regressions"/*
    fi
    scratch=$work/$name/short
    rm -rf "$scratch" && mkdir -p "$scratch"
    fixed=()
    setarch "$(uname -m)" -R true 2>/dev/null && fixed=(setarch "$(uname -m)" -R)
    "${fixed[@]}" "$binary" "${options[@]}" -use_cmp=0 -use_memmem=0 -detect_leaks=0 -timeout=0 \
      -seed=1 -runs="${FUZZ_SHORT_RUNS:-$short_runs}" -artifact_prefix="$work/$name/" "$scratch" "$corpus"
    ;;
  long)
    mkdir -p "$work/$name/corpus" "$work/$name/crashes"
    jobs=${FUZZ_JOBS:-1}
    [ "$jobs" -gt 1 ] && options+=(-fork="$jobs")
    "$binary" "${options[@]}" -seed="${FUZZ_SEED:-0}" -max_total_time="${FUZZ_SECONDS:-300}" \
      -artifact_prefix="$work/$name/crashes/" "$work/$name/corpus" "$corpus"
    ;;
  *)
    echo "usage: fuzz/run.sh short|long NAME BINARY WORKDIR" >&2
    exit 2
    ;;
esac
