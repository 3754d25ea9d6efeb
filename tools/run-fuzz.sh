#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a bounded time (default 30 s each,
# FUZZ_SECONDS to change it), a few at once; fails when any target reports a crash.
# The raw settings-file target runs in fork mode past timeouts, crashes and out-of-memory inputs,
# since OpenCV's reader hangs or crashes on some malformed files (see the README); it is judged by
# its findings, sorted below, and not by its exit status.
# FUZZ_BIN names another folder of fuzz binaries (each fuzz_* there and opencv_open); nothing is
# built then, and the runs go beside that folder.
set -euo pipefail
source "$(dirname "$0")/common.sh"

seconds=${FUZZ_SECONDS:-30}
parallel=${FUZZ_PARALLEL:-4}
rss_mb=2048

# Absolute paths: a target may change its working folder.
if [ -n "${FUZZ_BIN:-}" ]; then
  bin="$(cd "${FUZZ_BIN}" && pwd)"
else
  zuvo_workflow fuzz
  bin="$(pwd)/build/fuzz/fuzz"
fi
out="$(dirname "${bin}")/runs"
rm -rf "${out}"
mkdir -p "${out}"

# Fork mode exits with the status of its last job: 70 when that job ended on a timeout, 1 on a
# crash, 71 out of memory. The run is good when the fuzzer ran to its end and each finding also
# fails on OpenCV's reader alone, given at least the fuzzer's time and the same memory.
sort_reader_findings() {
  local dir=$1 status=$2 finding reader known=0
  if ! grep -qE '^#[0-9]+' "${dir}/log.txt" || ! grep -qE "^INFO: exiting: ${status} " "${dir}/log.txt"; then
    echo "FAILED settings_file: the fuzzer did not run to its end, exit status ${status} (log: ${dir}/log.txt)"
    return 1
  fi
  for finding in "${dir}"/crash-* "${dir}"/timeout-* "${dir}"/oom-* "${dir}"/leak-*; do
    [ -e "${finding}" ] || continue
    reader=0
    ASAN_OPTIONS="${ASAN_OPTIONS:+${ASAN_OPTIONS}:}hard_rss_limit_mb=${rss_mb}:max_allocation_size_mb=${rss_mb}" \
      timeout 20 "${bin}/opencv_open" "${finding}" >/dev/null 2>&1 || reader=$?
    if [ "${reader}" -eq 0 ]; then
      echo "FAILED settings_file: ${finding} fails in the library, not in OpenCV's reader"
      return 1
    fi
    # A reader that cannot start proves nothing.
    if [ "${reader}" -eq 126 ] || [ "${reader}" -eq 127 ]; then
      echo "FAILED settings_file: ${bin}/opencv_open does not run"
      return 1
    fi
    known=$((known + 1))
  done
  if [ "${status}" -ne 0 ] && [ "${known}" -eq 0 ]; then
    echo "FAILED settings_file: exit status ${status} without a finding (log: ${dir}/log.txt)"
    return 1
  fi
  # The last status line: executions, coverage, exec/s and the jobs' oom/timeout/crash counts.
  echo "ok     settings_file: $(grep -E '^#[0-9]+' "${dir}/log.txt" | tail -n 1)"
  if [ "${known}" -gt 0 ]; then
    echo "       settings_file: ${known} input(s) on which OpenCV's reader alone crashes, hangs or runs out of memory (known)"
  fi
}

run_target() {
  local name=$1
  local dir="${out}/${name}"
  mkdir -p "${dir}/corpus"
  local extra=()
  if [ "${name}" = settings_file ]; then extra=(-fork=1 -ignore_timeouts=1 -ignore_crashes=1 -ignore_ooms=1); fi
  local status=0
  "${bin}/fuzz_${name}" -max_total_time="${seconds}" -timeout=10 -rss_limit_mb="${rss_mb}" -print_final_stats=1 \
    -artifact_prefix="${dir}/" "${extra[@]}" "${dir}/corpus" "$(pwd)/fuzz/corpus/${name}" >"${dir}/log.txt" 2>&1 ||
    status=$?
  if [ "${name}" = settings_file ]; then
    sort_reader_findings "${dir}" "${status}"
  elif [ "${status}" -eq 0 ]; then
    # The last status line: executions, coverage, exec/s.
    echo "ok     ${name}: $(grep -E '^#[0-9]+' "${dir}/log.txt" | tail -n 1)"
  else
    echo "FAILED ${name} (log: ${dir}/log.txt)"
    grep -E 'ERROR|SUMMARY' "${dir}/log.txt" | head -n 5
    return 1
  fi
}

targets=()
for source in "${bin}"/fuzz_*; do
  targets+=("$(basename "${source}" | sed 's/^fuzz_//')")
done

status=0
pids=()
for name in "${targets[@]}"; do
  run_target "${name}" &
  pids+=($!)
  if [ ${#pids[@]} -ge "${parallel}" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "${pid}" || status=1
done
exit ${status}
