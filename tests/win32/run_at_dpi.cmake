# Runs a test program under Wine with the screen's DPI set to DPI, as Wine's LogPixels sets it
# for the programs that it starts, and sets it back to the default afterwards, whether the
# program passed or not. With DECORATED=N, Wine draws the windows' frames and title bars itself
# rather than the window manager, for that run only.
#
# Usage: cmake -DWINE=wine -DDPI=144 -DPROGRAM=tests.exe [-DFILTER=pattern] [-DDECORATED=N]
#        -P run_at_dpi.cmake

cmake_minimum_required(VERSION 3.25)

set(key "HKCU\\Control Panel\\Desktop")
execute_process(
  COMMAND ${WINE} reg add ${key} /v LogPixels /t REG_DWORD /d ${DPI} /f
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the DPI cannot be set to ${DPI} in Wine's registry")
endif()
set(driver "HKCU\\Software\\Wine\\X11 Driver")
if(DEFINED DECORATED)
  execute_process(
    COMMAND ${WINE} reg add ${driver} /v Decorated /t REG_SZ /d ${DECORATED} /f
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Decorated cannot be set in Wine's registry")
  endif()
endif()
set(arguments)
if(DEFINED FILTER)
  set(arguments --gtest_filter=${FILTER})
endif()
execute_process(COMMAND ${WINE} ${PROGRAM} ${arguments} RESULT_VARIABLE result)
execute_process(
  COMMAND ${WINE} reg delete ${key} /v LogPixels /f
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(DEFINED DECORATED)
  execute_process(COMMAND ${WINE} reg delete ${driver} /v Decorated /f OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the tests at ${DPI} DPI failed (${result})")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the DPI cannot be set back in Wine's registry")
endif()
