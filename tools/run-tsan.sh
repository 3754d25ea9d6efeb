#!/usr/bin/env bash
# Builds the ThreadSanitizer preset and runs the test that drives handles on several threads.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset tsan
cmake --build --preset tsan -j "$(nproc)"
ctest --preset tsan
