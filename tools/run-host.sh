#!/usr/bin/env bash
# Installs what the host run needs and is missing (the "host" group of tools/packages.sh: the
# compiler, CMake, Ninja, OpenCV and liblog), builds the library and the host program without the
# test suite (preset host) and runs it on the bundled sample data. Arguments go to the host
# program (see --help); its output folder defaults to ./zuvo_host_out in the repository.
#
#   ZUVO_JOBS  parallel build jobs; default: the number of processors.
set -euo pipefail
source "$(dirname "$0")/common.sh"

./tools/install-deps.sh host

zuvo_workflow host
./build/host/examples/zuvo_host "$@"
