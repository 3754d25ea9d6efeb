#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite: a release build, a build
# under AddressSanitizer and UndefinedBehaviorSanitizer, a release build without vector lanes, and
# a release cross build for 64-bit Arm run under qemu-aarch64; then a smoke run of the benchmarks.
# ZUVO_JOBS sets the parallelism of every step (default: the number of processors).
set -euo pipefail
source "$(dirname "$0")/common.sh"

./tools/install-deps.sh

for preset in release asan-ubsan scalar; do
  echo "=== ${preset} ==="
  zuvo_workflow "${preset}"
done

./tools/run-fuzz.sh
./tools/run-tsan.sh
./tools/run-valgrind.sh
./tools/run-arm64.sh
./tools/run-bench.sh
