#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a bounded time (default 30 s each,
# FUZZ_SECONDS to change it), a few at once; fails when any target reports a crash.
# The raw settings-file target runs in fork mode past timeouts and crashes, since OpenCV's reader
# hangs or crashes on some malformed files (see the README); its findings are sorted below.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
parallel=${FUZZ_PARALLEL:-4}

cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

# Absolute paths: a target may change its working folder.
bin="$(pwd)/build/fuzz/fuzz"
out="$(pwd)/build/fuzz/runs"
rm -rf "${out}"
mkdir -p "${out}"

# Each crash or timeout input of the raw settings-file target, on OpenCV's reader alone.
sort_reader_findings() {
  local dir=$1 finding known=0
  for finding in "${dir}"/crash-* "${dir}"/timeout-*; do
    [ -e "${finding}" ] || continue
    if timeout 20 "${bin}/opencv_open" "${finding}" >/dev/null 2>&1; then
      echo "FAILED settings_file: ${finding} fails in the library, not in OpenCV's reader"
      return 1
    fi
    known=$((known + 1))
  done
  if [ "${known}" -gt 0 ]; then
    echo "       settings_file: ${known} input(s) on which OpenCV's reader alone crashes or hangs (known)"
  fi
}

run_target() {
  local name=$1
  local dir="${out}/${name}"
  mkdir -p "${dir}/corpus"
  local extra=()
  # OpenCV's reader hangs or crashes on some malformed files before the library runs: the raw
  # settings-file target keeps going past them, and each finding is then replayed on the reader
  # alone. Only one that the reader survives on its own fails the run.
  if [ "${name}" = settings_file ]; then extra=(-fork=1 -ignore_timeouts=1 -ignore_crashes=1); fi
  if "${bin}/fuzz_${name}" -max_total_time="${seconds}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="${dir}/" "${extra[@]}" "${dir}/corpus" "$(pwd)/fuzz/corpus/${name}" >"${dir}/log.txt" 2>&1; then
    # The last status line: executions, coverage, exec/s (fork mode prints no final statistics).
    echo "ok     ${name}: $(grep -E '^#[0-9]+' "${dir}/log.txt" | tail -n 1)"
    if [ "${name}" = settings_file ]; then sort_reader_findings "${dir}" || return 1; fi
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
names=()
for name in "${targets[@]}"; do
  run_target "${name}" &
  pids+=($!)
  names+=("${name}")
  if [ ${#pids[@]} -ge "${parallel}" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "${pid}" || status=1
done
exit ${status}
