#!/usr/bin/env bash
# Runs tools/run-fuzz.sh on stand-in fuzzers, each leaving at most one finding and exiting with a
# given status, and checks how the script judges them.
# Usage: check_run_fuzz.sh OPENCV_OPEN WORK_DIR
set -euo pipefail
opencv_open="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
mkdir -p "$2"
work="$(cd "$2" && pwd)"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
known="${source_dir}/fuzz/opencv_known/storage_reader_segv.xml"
valid="${source_dir}/tests/data/settings.yaml"

# A fuzzer that leaves a copy of INPUT as the finding FINDING (none when "-") where
# -artifact_prefix points, prints libFuzzer's status and closing lines unless LINES is "quiet",
# and exits with STATUS.
stand_in() {
  local path=$1 status=$2 finding=$3 input=$4 lines=$5
  cat >"${path}" <<EOF
#!/usr/bin/env bash
for arg in "\$@"; do
  case "\${arg}" in -artifact_prefix=*) prefix="\${arg#-artifact_prefix=}" ;; esac
done
if [ "${finding}" != - ]; then cp "${input}" "\${prefix}${finding}"; fi
if [ "${lines}" != quiet ]; then
  echo "#4096: cov: 10 ft: 10 corp: 3 exec/s 4096 oom/timeout/crash: 0/0/0 time: 1s job: 1 dft_time: 0"
  echo "INFO: exiting: ${status} time: 1s"
fi
exit ${status}
EOF
  chmod +x "${path}"
}

# name | settings_file: status finding input lines | list_parsers: status finding | expected |
# a line the output must hold | the reader (opencv_open unless "missing")
cases=(
  "known crash, exit 1|1 crash-known ${known} lines|0 -|pass|ok     settings_file"
  "known finding as a timeout, exit 70|70 timeout-known ${known} lines|0 -|pass|1 input(s) on which OpenCV's reader alone"
  "known finding as out of memory|0 oom-known ${known} lines|0 -|pass|ok     settings_file"
  "valid settings file as a crash|1 crash-valid ${valid} lines|0 -|fail|FAILED settings_file: ${work}/case/runs/settings_file/crash-valid fails in the library"
  "out of memory the reader survives|0 oom-valid ${valid} lines|0 -|fail|FAILED settings_file: ${work}/case/runs/settings_file/oom-valid fails in the library"
  "leak the reader survives, exit 1|1 leak-valid ${valid} lines|0 -|fail|leak-valid fails in the library"
  "fuzzer that never ran|1 - - quiet|0 -|fail|FAILED settings_file: the fuzzer did not run to its end, exit status 1"
  "exit 70 without a finding|70 - - lines|0 -|fail|FAILED settings_file: exit status 70 without a finding"
  "another target exits 1 on a known finding|0 - - lines|1 crash-known|fail|FAILED list_parsers"
  "nothing found|0 - - lines|0 -|pass|ok     list_parsers"
  "known crash but no reader to replay it|1 crash-known ${known} lines|0 -|fail|opencv_open does not run|missing"
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name settings other expected line reader <<<"${entry}"
  read -r s_status s_finding s_input s_lines <<<"${settings}"
  read -r o_status o_finding <<<"${other}"
  # One folder for every case, so that the expected lines can name the findings' paths.
  rm -rf "${work}/case"
  mkdir -p "${work}/case/bin"
  stand_in "${work}/case/bin/fuzz_settings_file" "${s_status}" "${s_finding}" "${s_input}" "${s_lines}"
  stand_in "${work}/case/bin/fuzz_list_parsers" "${o_status}" "${o_finding}" "${known}" lines
  if [ "${reader}" = missing ]; then
    ln -s "${work}/case/no_such_reader" "${work}/case/bin/opencv_open"
  else
    ln -s "${opencv_open}" "${work}/case/bin/opencv_open"
  fi
  status=0
  output=$(FUZZ_BIN="${work}/case/bin" FUZZ_SECONDS=1 "${source_dir}/tools/run-fuzz.sh" 2>&1) || status=$?
  if { [ "${expected}" = pass ] && [ "${status}" -ne 0 ]; } || { [ "${expected}" = fail ] && [ "${status}" -eq 0 ]; }; then
    echo "FAILED ${name}: expected ${expected}, exit status ${status}"
    echo "${output}"
    failures=$((failures + 1))
  elif ! grep -qF -- "${line}" <<<"${output}"; then
    echo "FAILED ${name}: no line with \"${line}\" in"
    echo "${output}"
    failures=$((failures + 1))
  else
    echo "ok     ${name} (${expected})"
  fi
done
exit $((failures > 0))
