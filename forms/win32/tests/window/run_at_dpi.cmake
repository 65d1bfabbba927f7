# Runs a test program under Wine with the screen's DPI set to DPI, as Wine's LogPixels sets it
# for the programs that it starts, and sets it back to the default afterwards, whether the
# program passed or not. With DECORATED=N, Wine draws the windows' frames and title bars itself
# rather than the window manager, for that run only.
#
# With REFUSAL, PROGRAM is the program itself, started with no arguments: it must refuse to
# start with exit code 1 and say REFUSAL, and nothing else, as its one line on standard error.
#
# Usage: cmake -DWINE=wine -DDPI=144 -DPROGRAM=tests.exe [-DFILTER=pattern] [-DDECORATED=N]
#        -P run_at_dpi.cmake
#        cmake -DWINE=wine -DDPI=1537 -DPROGRAM=fine-color.exe "-DREFUSAL=fine-color: ..."
#        -P run_at_dpi.cmake

cmake_minimum_required(VERSION 3.25)

set(key "HKCU\\Control Panel\\Desktop")

# Runs `wine reg` with the arguments; a start of Wine has been seen to fail at once now and then
# while the programs of the test before it are still going, so a failure is tried twice more.
# The exit code of the last attempt goes to wine_reg_status.
function(wine_reg what)
  foreach(attempt 1 2 3)
    execute_process(COMMAND ${WINE} reg ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
      ERROR_VARIABLE output)
    if(status EQUAL 0)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
  endforeach()
  set(wine_reg_status ${status} PARENT_SCOPE)
  if(NOT status EQUAL 0 AND what)
    message(FATAL_ERROR "${what} in Wine's registry (${status}): ${output}")
  endif()
endfunction()

wine_reg("the DPI cannot be set to ${DPI}" add ${key} /v LogPixels /t REG_DWORD /d ${DPI} /f)
set(driver "HKCU\\Software\\Wine\\X11 Driver")
if(DEFINED DECORATED)
  wine_reg("Decorated cannot be set" add ${driver} /v Decorated /t REG_SZ /d ${DECORATED} /f)
endif()
set(arguments)
if(DEFINED FILTER)
  set(arguments --gtest_filter=${FILTER})
endif()
# A test program of GoogleTest always says first that it runs, and a refusing program says its
# line. One that ends with nothing said was not started by Wine, which has been seen to happen
# at once now and then, as with `wine reg` above; it is started again, twice at most, and each
# such start is told.
foreach(attempt 1 2 3)
  if(DEFINED REFUSAL)
    execute_process(COMMAND ${WINE} ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE said
      ERROR_VARIABLE output)
    message("exit ${result}, standard output '${said}', standard error '${output}'")
    if(NOT output STREQUAL "")
      break()
    endif()
  else()
    execute_process(COMMAND ${WINE} ${PROGRAM} ${arguments} RESULT_VARIABLE result
      OUTPUT_VARIABLE output ERROR_VARIABLE output)
    message("${output}")
    if(result EQUAL 0 OR output MATCHES "\\[==========\\]")
      break()
    endif()
  endif()
  message("run_at_dpi: Wine did not start ${PROGRAM} (exit ${result}, nothing said); again")
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
endforeach()
# Set back whatever happened, and say afterwards if that failed.
wine_reg("" delete ${key} /v LogPixels /f)
set(status ${wine_reg_status})
if(DEFINED DECORATED)
  wine_reg("" delete ${driver} /v Decorated /f)
endif()
if(DEFINED REFUSAL)
  # The line as the program writes it, its line end as CMake reads it.
  if(NOT result EQUAL 1 OR NOT said STREQUAL "" OR NOT output STREQUAL "${REFUSAL}\n")
    message(FATAL_ERROR "at ${DPI} DPI the program did not refuse to start with exit code 1 "
      "and the line '${REFUSAL}'")
  endif()
elseif(NOT result EQUAL 0)
  message(FATAL_ERROR "the tests at ${DPI} DPI failed (${result})")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the DPI cannot be set back in Wine's registry")
endif()
