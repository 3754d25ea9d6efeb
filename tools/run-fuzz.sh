#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a bounded time (default 30 s each,
# FUZZ_SECONDS to change it), a few at once; fails when any target reports a crash.
# The settings-file target runs in fork mode and ignores timeouts: OpenCV's YAML reader never
# returns on some malformed files (see the README).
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

run_target() {
  local name=$1
  local dir="${out}/${name}"
  mkdir -p "${dir}/corpus"
  local extra=()
  if [ "${name}" = settings_file ]; then extra=(-fork=1 -ignore_timeouts=1); fi
  if "${bin}/fuzz_${name}" -max_total_time="${seconds}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="${dir}/" "${extra[@]}" "${dir}/corpus" "$(pwd)/fuzz/corpus/${name}" >"${dir}/log.txt" 2>&1; then
    # The last status line: executions, coverage, exec/s (fork mode prints no final statistics).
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
