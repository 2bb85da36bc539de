# The scaling modes' names, read from their one table (kScaleModeNames in
# src/scale/scale_mode.h), for the web start form's choices: cmake/web.cmake writes them
# into index.html (@VKMAG_SCALING_OPTIONS@). Run alone, it prints them, and the tests compare
# that with the table:
#   cmake -DVKMAG_SOURCE_DIR=. -P cmake/scale_modes.cmake
function(vkmag_scale_mode_options out)
  file(STRINGS ${VKMAG_SOURCE_DIR}/src/scale/scale_mode.h rows REGEX "^ *\\{\"[a-z]+\",")
  set(options "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "^ *\\{\"([a-z]+)\",.*" "\\1" name "${row}")
    string(APPEND options "<option value=\"${name}\">${name}</option>")
  endforeach()
  set(${out} "${options}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vkmag_scale_mode_options(options)
  message("${options}")
endif()
