# Sourced by the tools: the repository as working folder, the parallelism, and the one way to
# configure, build and test a preset.
#
#   ZUVO_JOBS  parallel build and test jobs; default: the number of processors.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/packages.sh

jobs=${ZUVO_JOBS:-$(nproc)}

# zuvo_workflow <preset>: the workflow preset of that name (CMakePresets.json): configure, build
# and, where it has them, the tests.
zuvo_workflow() {
  CMAKE_BUILD_PARALLEL_LEVEL=${jobs} CTEST_PARALLEL_LEVEL=${jobs} cmake --workflow --preset "$1"
}
