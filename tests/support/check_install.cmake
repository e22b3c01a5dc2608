# Installs the build into a fresh prefix and checks what landed there.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
# With -DVALIDATE=ON it checks the installed desktop entry with
# desktop-file-validate instead (run after the install).

cmake_minimum_required(VERSION 3.25)

set(entry "${PREFIX}/share/applications/wrenfeld.desktop")

if(VALIDATE)
  find_program(validator desktop-file-validate)
  if(NOT validator)
    message("desktop-file-validate is not installed: the desktop entry is not checked")
    return()
  endif()
  execute_process(COMMAND ${validator} ${entry} RESULT_VARIABLE result
                  OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT result EQUAL 0 OR NOT report STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate ${entry}:\n${report}")
  endif()
  return()
endif()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(expected
  bin/tarnbeck
  bin/plumvane
  bin/wrenfeld
  share/wrenfeld/wrenfeld.htb
  share/wrenfeld/sql.map
  share/wrenfeld/sql.typ
  share/applications/wrenfeld.desktop
  share/icons/hicolor/scalable/apps/wrenfeld.svg
)
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
string(REPLACE ";" "\n  " listing "${installed}")
message("Installed under ${PREFIX}:\n  ${listing}")
foreach(file IN LISTS expected)
  if(NOT file IN_LIST installed)
    message(FATAL_ERROR "missing from the installation: ${file}")
  endif()
endforeach()
foreach(program tarnbeck plumvane wrenfeld)
  execute_process(COMMAND test -x "${PREFIX}/bin/${program}" RESULT_VARIABLE not_executable)
  if(not_executable)
    message(FATAL_ERROR "${program} is installed without its execute permission")
  endif()
endforeach()
file(READ "${entry}" desktop_entry)
string(FIND "${desktop_entry}" "\nCategories=Development;Database;\n" categories)
if(categories EQUAL -1)
  message(FATAL_ERROR "the desktop entry is not in Development;Database;:\n${desktop_entry}")
endif()
