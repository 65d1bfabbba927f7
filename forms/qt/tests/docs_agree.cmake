# Checks that the manual page and the README promise the same start-up: the same exit codes for
# the same causes, word for word, the same variables, and the same resource limits. The README's
# section "Command line and environment", up to the next section of its level, is read; of the
# manual page, the sections ENVIRONMENT, LIMITS and EXIT STATUS.
#
# Usage: cmake -DREADME=README.md -DMANUAL=fine-color.1.in -P docs_agree.cmake

cmake_minimum_required(VERSION 3.25)

# The text as a reader sees it: without the markup of either, and with single spaces.
function(plain variable text)
  string(REGEX REPLACE "\\\\f[BIRP]" "" text "${text}")
  string(REPLACE "\\-" "-" text "${text}")
  string(REPLACE "`" "" text "${text}")
  string(REGEX REPLACE "[ \t]+" " " text "${text}")
  string(STRIP "${text}" text)
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The lines of a file from the first that matches `first` up to the next that matches `next`.
function(lines_between variable file first next)
  file(STRINGS ${file} all)
  set(in OFF)
  set(kept)
  foreach(line IN LISTS all)
    if(in AND line MATCHES "${next}")
      break()
    endif()
    if(line MATCHES "${first}")
      set(in ON)
    endif()
    if(in)
      string(REPLACE ";" "," line "${line}")
      list(APPEND kept "${line}")
    endif()
  endforeach()
  if(NOT kept)
    message(FATAL_ERROR "${file} has no part that begins with '${first}'")
  endif()
  set(${variable} "${kept}" PARENT_SCOPE)
endfunction()

# The entries of a manual section written as ".TP", ".B <tag>" and one line of text: each
# "<tag>: <text>", in the order given.
function(manual_entries variable section)
  lines_between(lines ${MANUAL} "^\\.SH ${section}$" "^\\.SH ")
  set(entries)
  set(state none)
  foreach(line IN LISTS lines)
    if(line STREQUAL ".TP")
      set(state tag)
    elseif(state STREQUAL "tag" AND line MATCHES "^\\.B (.*)$")
      plain(tag "${CMAKE_MATCH_1}")
      set(state text)
    elseif(state STREQUAL "text")
      plain(text "${line}")
      list(APPEND entries "${tag}: ${text}")
      set(state none)
    endif()
  endforeach()
  set(${variable} "${entries}" PARENT_SCOPE)
endfunction()

lines_between(readme ${README} "^## Command line and environment$" "^## ")

# Exit codes: the rows of the README's table, and the manual's EXIT STATUS.
set(readme_exits)
foreach(line IN LISTS readme)
  if(line MATCHES "^\\| ([0-9]+) \\| (.*) \\|$")
    plain(text "${CMAKE_MATCH_2}")
    list(APPEND readme_exits "${CMAKE_MATCH_1}: ${text}")
  endif()
endforeach()
manual_entries(manual_exits "EXIT STATUS")

# Limits: the last column of the README's table of limits, by their ulimit option, and the
# manual's LIMITS.
set(readme_limits)
foreach(line IN LISTS readme)
  if(line MATCHES "^\\| [^|]*`(ulimit -[a-z])` \\|.* \\| ([^|]*) \\|$")
    plain(text "${CMAKE_MATCH_2}")
    list(APPEND readme_limits "${CMAKE_MATCH_1}: ${text}")
  endif()
endforeach()
manual_entries(manual_limits "LIMITS")

# Variables: every name in capitals and underscores that the README's section quotes whole, and
# every entry of the manual's ENVIRONMENT.
string(JOIN "\n" readme_text ${readme})
string(REGEX MATCHALL "`[A-Z][A-Z0-9]*_[A-Z0-9_]*`|`DISPLAY`" quoted "${readme_text}")
set(readme_variables)
foreach(name IN LISTS quoted)
  string(REPLACE "`" "" name "${name}")
  list(APPEND readme_variables ${name})
endforeach()
list(REMOVE_DUPLICATES readme_variables)
list(SORT readme_variables)
manual_entries(environment ENVIRONMENT)
set(manual_variables)
foreach(entry IN LISTS environment)
  string(REGEX REPLACE ":.*" "" name "${entry}")
  list(APPEND manual_variables ${name})
endforeach()
list(SORT manual_variables)

set(failures 0)
foreach(kind exits limits variables)
  if(NOT readme_${kind})
    message(SEND_ERROR "the README's section lists no ${kind}")
    math(EXPR failures "${failures} + 1")
  endif()
  if(NOT "${readme_${kind}}" STREQUAL "${manual_${kind}}")
    string(REPLACE ";" "\n  " r "${readme_${kind}}")
    string(REPLACE ";" "\n  " m "${manual_${kind}}")
    message(SEND_ERROR "the README and the manual page differ in their ${kind}:\n"
      "README:\n  ${r}\nmanual page:\n  ${m}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures EQUAL 0)
  list(LENGTH readme_exits e)
  list(LENGTH readme_limits l)
  list(LENGTH readme_variables v)
  message(STATUS "the README and the manual page agree: ${e} exit causes, ${l} limits, "
    "${v} variables")
endif()
