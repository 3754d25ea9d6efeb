# The Debian packages of every step, in groups; a script sources this file and installs the
# groups it needs (tools/install-deps.sh). Every package name lives here.
#
#   host    the library and the host programs (tools/run-host.sh)
#   tests   the test suite, on top of host
#   bench   the benchmarks
#   checks  the fuzz targets, ThreadSanitizer and valgrind
#   arm64   the cross compiler, qemu-user and the tool that makes the arm64 root
zuvo_package_groups=(host tests bench checks arm64)
zuvo_packages_host=(build-essential cmake ninja-build
  libopencv-dev libopencv-core-dev libopencv-imgcodecs-dev android-liblog-dev)
zuvo_packages_tests=(pkg-config libopencv-calib3d-dev libgtest-dev libgmock-dev)
zuvo_packages_bench=(libbenchmark-dev)
zuvo_packages_checks=(clang libclang-rt-14-dev valgrind)
zuvo_packages_arm64=(g++-aarch64-linux-gnu qemu-user mmdebstrap)

# The arm64 root's own packages: Debian's arm64 builds that tools/run-arm64.sh unpacks, what the
# library and its tests link against on the target (not installed on the build machine).
zuvo_arm64_root_packages=(libopencv-dev libgtest-dev libbenchmark-dev libstdc++-12-dev libc6-dev android-liblog-dev)
