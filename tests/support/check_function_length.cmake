# Fails when a function of the engine's core libraries runs over 100 lines.
#   cmake -DSOURCE_DIR=<tree> -P check_function_length.cmake
# The sources are clang-formatted, so a function defined at namespace level
# opens on a line that starts in column 0 and ends with the line of its
# closing brace in column 0. A function's length counts from the first line
# of its signature (a template line included) to that brace. Functions
# defined inside a class body are indented and not measured; an initialised
# table (`= {`) is data, not a function.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -P check_function_length.cmake")
endif()
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE)

set(longest 100)
set(folders convertor SQL oracle_dump)

set(violations 0)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.inc")
  list(SORT sources)
  foreach(source IN LISTS sources)
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE shown)
    file(READ ${source} text)
    # One list element a line: the characters a list would split on or
    # group by are taken out first.
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REPLACE "[" "(" text "${text}")
    string(REPLACE "]" ")" text "${text}")
    string(REPLACE "\\" "/" text "${text}")
    string(REPLACE "\n" ";" text "${text}")
    set(number 0)
    set(start 0)     # first line of the declaration being read; 0 when none
    set(first "")    # its text
    set(state none)  # none, function (in a body), data (in a table's initialiser)
    foreach(line IN LISTS text)
      math(EXPR number "${number} + 1")
      if(NOT state STREQUAL "none")
        if(line MATCHES "^}")
          math(EXPR length "${number} - ${start} + 1")
          if(state STREQUAL "function" AND length GREATER longest)
            string(REGEX REPLACE "\\(.*" "" name "${first}")
            message(SEND_ERROR "${shown}:${start}: ${name} runs ${length} lines (at most ${longest})")
            math(EXPR violations "${violations} + 1")
          endif()
          set(state none)
          set(start 0)
        endif()
        continue()
      endif()
      if(start EQUAL 0 AND line MATCHES "^[A-Za-z_~]")
        set(start ${number})
        set(first "${line}")
      endif()
      if(start EQUAL 0)
        continue()
      endif()
      if(line MATCHES "{ *$")
        if(line MATCHES "= *{ *$")
          set(state data)
        elseif(first MATCHES "^(namespace|class|struct|enum|union|extern)[ {]" OR
               first MATCHES "^template <.*> (class|struct) ")
          # A namespace's or a type's members are looked at one by one.
          set(start 0)
        else()
          set(state function)
        endif()
      elseif(line MATCHES "(<semicolon>|}) *(//.*)?$" OR line MATCHES "^#")
        set(start 0)
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} function(s) run over ${longest} lines")
endif()
