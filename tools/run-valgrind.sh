#!/usr/bin/env bash
# Runs the two host programs of the release build, the C++ one and the C one, under valgrind's
# memcheck: any memory error or a definite leak fails.
set -euo pipefail
source "$(dirname "$0")/common.sh"

zuvo_workflow host-programs
out=build/release/valgrind
rm -rf "${out}"
mkdir -p "${out}/host" "${out}/c_host"

# The library's log goes to standard error; valgrind's report goes to a file of its own.
check() {
  local name=$1
  shift
  if ! valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
      --show-leak-kinds=definite --log-file="${out}/${name}.log" "$@" >/dev/null 2>&1; then
    cat "${out}/${name}.log"
    echo "valgrind memcheck: ${name} failed or has memory errors"
    exit 1
  fi
  echo "${name}: $(grep -E "ERROR SUMMARY" "${out}/${name}.log")"
}

check host ./build/release/examples/zuvo_host --out "${out}/host"
check c_host ./build/release/examples/zuvo_c_host build/release/libZuvo_calibration.so \
  tests/data/settings.yaml tests/data/temperature_shift.txt "${out}/c_host"
