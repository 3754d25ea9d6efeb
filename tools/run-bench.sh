#!/usr/bin/env bash
# Builds the benchmarks and runs each once with a short minimum time: a smoke run, not a measurement.
# The library's log lines go to stderr on a host; they are dropped here.
set -euo pipefail
source "$(dirname "$0")/common.sh"

zuvo_workflow bench
./build/bench/bench/zuvo_bench --benchmark_min_time=0.01 --benchmark_repetitions=1 "$@" 2>/dev/null
