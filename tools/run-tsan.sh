#!/usr/bin/env bash
# Builds the ThreadSanitizer preset and runs the test that drives handles on several threads.
set -euo pipefail
source "$(dirname "$0")/common.sh"

zuvo_workflow tsan
