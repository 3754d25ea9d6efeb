#!/usr/bin/env bash
# Runs the host program of the release build under valgrind's memcheck: any memory error or a
# definite leak fails.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release
cmake --build --preset release -j "$(nproc)" --target zuvo_host
out=build/release/valgrind_host_out
log=build/release/valgrind_host.log
rm -rf "${out}" "${log}"
# The library's log goes to standard error; valgrind's report goes to its own file.
if ! valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
    --show-leak-kinds=definite --log-file="${log}" \
    ./build/release/examples/zuvo_host --out "${out}" >/dev/null 2>&1; then
  cat "${log}"
  echo "valgrind memcheck: the host program failed or has memory errors"
  exit 1
fi
grep -E "ERROR SUMMARY|definitely lost" "${log}"
