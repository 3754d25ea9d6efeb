#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the host program on the bundled
# sample data. Arguments go to the host program (see --help); its output folder defaults to
# ./zuvo_host_out in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/install-deps.sh

cmake --preset release
cmake --build --preset release -j "$(nproc)" --target zuvo_host
./build/release/examples/zuvo_host "$@"
