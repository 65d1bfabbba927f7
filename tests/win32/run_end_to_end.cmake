# Runs the end-to-end test of the Windows program: the Linux build's test program, which
# starts PROGRAM under Wine in the caller's Wine session.
#
# Usage: cmake -DPROGRAM=fine-color.exe -DDEFAULT_LINUX_BUILD=dir -P run_end_to_end.cmake
# The Linux build is $ENV{FINE_COLOR_LINUX_BUILD} if that is set, and must then have the test
# program; otherwise it is DEFAULT_LINUX_BUILD, and the test is skipped when that has none.

cmake_minimum_required(VERSION 3.25)

set(driver tests/fine-color-wine-e2e-test)
if(DEFINED ENV{FINE_COLOR_LINUX_BUILD})
  set(linux $ENV{FINE_COLOR_LINUX_BUILD})
  if(NOT EXISTS ${linux}/${driver})
    message(FATAL_ERROR "the Linux build has no ${linux}/${driver}")
  endif()
else()
  set(linux ${DEFAULT_LINUX_BUILD})
  if(NOT EXISTS ${linux}/${driver})
    message("end-to-end: skipped, no test program at ${linux}/${driver}"
            " (set FINE_COLOR_LINUX_BUILD to name a Linux build)")
    return()
  endif()
endif()

set(ENV{FINE_COLOR_BINARY} ${PROGRAM})
execute_process(COMMAND ${linux}/${driver} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the end-to-end test failed (${status})")
endif()
