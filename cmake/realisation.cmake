# The one call through which a realisation of the forms services tells the build what it is.
# Every forms/<name>/CMakeLists.txt makes it once, before anything else:
#
#   fine_color_realisation(
#     LIBRARY <target>            the library that realises forms/realisation.h; the build links
#                                 it as fine-color-forms-realisation. It may be left unmade in a
#                                 build without the window (FINE_COLOR_GUI off)
#     [PROGRAM <function>]        called as <function>(target) on the program: what the
#                                 realisation's program needs besides (its kind, its resources)
#     [WINDOW_SUITE <function>]   called as <function>(target test) on the shared window suite:
#                                 its driver, and how the suite runs
#     [TESTS <folder>...]         the realisation's own tests, added after the shared ones
#     [BENCHES <folder>...]       its benchmarks
#     [PACKAGING <folder>|<file.cmake>...]  what packages its program
#     [ASSETS <folder>...]        what its program carries besides the shared assets
#     [ICON_SIZES <size>...]      the PNG icons that its packaging installs
#     [TEST_FIXTURE <name>]       the fixture that every test of this build needs ready first
#     [TEST_HOST <target>]        what every test program links to run where its tests run
#   )
#
# The realisation's name is its folder's, as FINE_COLOR_FORMS gives it, so a copy of a folder
# under a new name is a realisation of that name. Folders and files are named relative to the
# realisation's folder. What the call declares is
# kept in global properties, which last for one configure only, so nothing that one realisation
# said is left over for another one configured later in the same build folder.

set(fine_color_realisation_keys
  NAME LIBRARY PROGRAM WINDOW_SUITE TESTS BENCHES PACKAGING ASSETS ICON_SIZES TEST_FIXTURE
  TEST_HOST)

function(fine_color_realisation)
  get_property(already GLOBAL PROPERTY FINE_COLOR_REALISATION_NAME SET)
  if(already)
    message(FATAL_ERROR "fine_color_realisation is called once, by the realisation's folder")
  endif()
  cmake_parse_arguments(PARSE_ARGV 0 arg ""
    "LIBRARY;PROGRAM;WINDOW_SUITE;TEST_FIXTURE;TEST_HOST"
    "TESTS;BENCHES;PACKAGING;ASSETS;ICON_SIZES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "fine_color_realisation: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_LIBRARY)
    message(FATAL_ERROR "fine_color_realisation needs a LIBRARY")
  endif()
  set(arg_NAME ${FINE_COLOR_FORMS})
  foreach(function IN ITEMS ${arg_PROGRAM} ${arg_WINDOW_SUITE})
    if(NOT COMMAND ${function})
      message(FATAL_ERROR "fine_color_realisation: ${function} is no function defined before it")
    endif()
  endforeach()
  # Folders and files as absolute paths, each checked now rather than when it is added.
  foreach(key TESTS BENCHES PACKAGING ASSETS)
    set(paths)
    foreach(entry IN LISTS arg_${key})
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${entry})
      if(NOT EXISTS ${path})
        message(FATAL_ERROR "fine_color_realisation: ${key} names ${entry}, which is not there")
      endif()
      list(APPEND paths ${path})
    endforeach()
    set(arg_${key} ${paths})
  endforeach()
  foreach(key IN LISTS fine_color_realisation_keys)
    set_property(GLOBAL PROPERTY FINE_COLOR_REALISATION_${key} "${arg_${key}}")
  endforeach()
endfunction()

# Gives what the realisation declared under KEY in the variable VARIABLE.
function(fine_color_realisation_get variable key)
  if(NOT key IN_LIST fine_color_realisation_keys)
    message(FATAL_ERROR "fine_color_realisation_get: no such key ${key}")
  endif()
  get_property(value GLOBAL PROPERTY FINE_COLOR_REALISATION_${key})
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# Adds every folder, or includes every CMake file, that the realisation declared under KEY.
# A folder gets the binary folder that mirrors its place in the source tree, whichever folder
# adds it.
macro(fine_color_realisation_add key)
  fine_color_realisation_get(_fine_color_entries ${key})
  foreach(_fine_color_entry IN LISTS _fine_color_entries)
    if(IS_DIRECTORY ${_fine_color_entry})
      file(RELATIVE_PATH _fine_color_relative ${PROJECT_SOURCE_DIR} ${_fine_color_entry})
      add_subdirectory(${_fine_color_entry} ${PROJECT_BINARY_DIR}/${_fine_color_relative})
    else()
      include(${_fine_color_entry})
    endif()
  endforeach()
endmacro()

# Calls the function that the realisation declared under KEY (PROGRAM or WINDOW_SUITE), if any,
# with the arguments that follow.
function(fine_color_realisation_call key)
  fine_color_realisation_get(function ${key})
  if(function)
    cmake_language(CALL ${function} ${ARGN})
  endif()
endfunction()
