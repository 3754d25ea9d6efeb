# zuvo_export_only(<target> <list>): the shared library <target> exports exactly the names in the
# file <list>, one a line ("#" starts a comment line). A linker version script is written from
# it, so that inline standard-library and OpenCV instances stay local and a host's own copies
# never bind to ours.
function(zuvo_export_only target list)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list}")
  file(STRINGS "${list}" names REGEX "^[^#]")
  set(script "{\n  global:\n")
  foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    if(name)
      string(APPEND script "    ${name};\n")
    endif()
  endforeach()
  string(APPEND script "  local:\n    *;\n};\n")
  set(script_file "${PROJECT_BINARY_DIR}/${target}.map")
  file(CONFIGURE OUTPUT "${script_file}" CONTENT "${script}" @ONLY)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${script_file}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script_file}")
endfunction()
