#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite: a release build, a build
# under AddressSanitizer and UndefinedBehaviorSanitizer, a release build without vector lanes, and
# a release cross build for 64-bit Arm run under qemu-aarch64; then a smoke run of the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/install-deps.sh

jobs=$(nproc)
for preset in release asan-ubsan scalar; do
  echo "=== ${preset} ==="
  cmake --preset "${preset}"
  cmake --build --preset "${preset}" -j "${jobs}"
  ctest --preset "${preset}" -j "${jobs}"
done

./tools/run-fuzz.sh
./tools/run-tsan.sh
./tools/run-valgrind.sh
./tools/run-arm64.sh
./tools/run-bench.sh
