# Fails when a library includes a header of a library it must not depend on,
# or when an engine library includes a window-toolkit (wx) header.
#   cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
# Every include line of every source is resolved (beside the including file
# first, then from the tree's root) to the top folder it names; system and
# third-party headers name no folder of the tree and are let through, except
# wx/ in the engine.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -P check_layers.cmake")
endif()
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE)

# What each folder may include besides itself: the layers
# platform -> TK -> values -> UDB -> oracle_dump | SQL -> convertor -> agent,
# common on TK, merge on TK and platform, and the wizard's shell on top.
set(allowed_platform "")
set(allowed_TK platform)
set(allowed_values TK platform)
set(allowed_UDB values TK platform)
set(allowed_oracle_dump UDB values TK platform)
set(allowed_SQL UDB values TK platform)
set(allowed_common TK platform)
set(allowed_convertor common oracle_dump SQL UDB values TK platform)
set(allowed_agent convertor common oracle_dump SQL UDB values TK platform)
set(allowed_merge TK platform)
set(allowed_GUI2 common UDB values TK platform)
set(allowed_wizard GUI2 convertor common oracle_dump SQL UDB values TK platform)

set(engine platform TK values UDB oracle_dump SQL common convertor agent merge)
set(layers ${engine} GUI2 wizard)

set(violations 0)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.hpp"
       "${SOURCE_DIR}/${layer}/*.cpp" "${SOURCE_DIR}/${layer}/*.inc")
  foreach(source IN LISTS sources)
    cmake_path(GET source PARENT_PATH source_dir)
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE shown)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
      if(header MATCHES "^wx/" OR header STREQUAL "wx.h")
        if(layer IN_LIST engine)
          message(SEND_ERROR "${shown}: engine library ${layer} includes a wx header: ${header}")
          math(EXPR violations "${violations} + 1")
        endif()
        continue()
      endif()
      if(EXISTS "${source_dir}/${header}")
        set(target "${source_dir}/${header}")
      elseif(EXISTS "${SOURCE_DIR}/${header}")
        set(target "${SOURCE_DIR}/${header}")
      else()
        continue()
      endif()
      cmake_path(NORMAL_PATH target)
      cmake_path(IS_PREFIX SOURCE_DIR "${target}" NORMALIZE inside)
      if(NOT inside)
        continue()
      endif()
      cmake_path(RELATIVE_PATH target BASE_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE relative)
      string(REGEX REPLACE "/.*" "" named "${relative}")
      if(named STREQUAL layer OR NOT named IN_LIST layers)
        continue()
      endif()
      if(NOT named IN_LIST allowed_${layer})
        message(SEND_ERROR "${shown}: ${layer} must not include ${named}: ${header}")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) against the layers")
endif()
message(STATUS "Every include keeps to the layers")
