# Android's log library: the NDK's on Android, Debian's build of it in a private folder elsewhere.
# Gives the interface target zuvo_liblog and
#   ZUVO_LIBLOG         the library file, as found;
#   ZUVO_LIBLOG_RUNDIR  its folder on the target, for the installed library's run-time path and
#                       the package files (a cross build finds it inside its sysroot);
#   ZUVO_PC_LIBLOG      the link flags the .pc file gives for it.
if(ANDROID)
  find_library(ZUVO_LIBLOG log REQUIRED)
  set(ZUVO_LIBLOG_INCLUDE "")
else()
  find_library(ZUVO_LIBLOG NAMES log
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android
    NO_DEFAULT_PATH REQUIRED)
  find_path(ZUVO_LIBLOG_INCLUDE android/log.h PATHS /usr/include/android NO_DEFAULT_PATH REQUIRED)
endif()

get_filename_component(ZUVO_LIBLOG_RUNDIR "${ZUVO_LIBLOG}" DIRECTORY)
if(CMAKE_SYSROOT)
  string(LENGTH "${CMAKE_SYSROOT}" sysroot_length)
  string(SUBSTRING "${ZUVO_LIBLOG_RUNDIR}" 0 ${sysroot_length} liblog_prefix)
  if(liblog_prefix STREQUAL CMAKE_SYSROOT)
    string(SUBSTRING "${ZUVO_LIBLOG_RUNDIR}" ${sysroot_length} -1 ZUVO_LIBLOG_RUNDIR)
  endif()
endif()

add_library(zuvo_liblog INTERFACE)
target_link_libraries(zuvo_liblog INTERFACE "${ZUVO_LIBLOG}")
if(ZUVO_LIBLOG_INCLUDE)
  target_include_directories(zuvo_liblog SYSTEM INTERFACE "${ZUVO_LIBLOG_INCLUDE}")
endif()

if(ANDROID)
  set(ZUVO_PC_LIBLOG "-llog")
else()
  set(ZUVO_PC_LIBLOG "-L${ZUVO_LIBLOG_RUNDIR} -llog -Wl,-rpath,${ZUVO_LIBLOG_RUNDIR}")
endif()
