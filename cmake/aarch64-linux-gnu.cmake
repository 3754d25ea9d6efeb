# Cross build for 64-bit Arm Linux against an arm64 Debian root (tools/run-arm64.sh makes one);
# tests run under qemu-aarch64 inside that root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT ZUVO_ARM64_ROOT)
  if(DEFINED ENV{ZUVO_ARM64_ROOT} AND NOT "$ENV{ZUVO_ARM64_ROOT}" STREQUAL "")
    set(ZUVO_ARM64_ROOT "$ENV{ZUVO_ARM64_ROOT}")
  else()
    set(ZUVO_ARM64_ROOT "$ENV{HOME}/.cache/zuvo-arm64-root")
  endif()
endif()
set(ZUVO_ARM64_ROOT "${ZUVO_ARM64_ROOT}" CACHE PATH "arm64 Debian root used as the sysroot")
if(NOT EXISTS "${ZUVO_ARM64_ROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "No arm64 root at ${ZUVO_ARM64_ROOT}: tools/run-arm64.sh makes one")
endif()
# try_compile projects read this file again and need the same root.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZUVO_ARM64_ROOT)

set(CMAKE_SYSROOT "${ZUVO_ARM64_ROOT}")
set(CMAKE_FIND_ROOT_PATH "${ZUVO_ARM64_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L "${ZUVO_ARM64_ROOT}")
