# Runs the end-to-end test of the Windows program: the Linux build's test program, which
# starts PROGRAM under Wine in the tests' Wine session, into which EMULATOR runs it.
#
# Usage: cmake -DEMULATOR=in-wine-session -DPROGRAM=fine-color.exe -DDEFAULT_LINUX_BUILD=dir
#        -P run_end_to_end.cmake
# The Linux build is $ENV{FINE_COLOR_LINUX_BUILD} if that is set, and otherwise
# DEFAULT_LINUX_BUILD; the test fails when it has no test program, saying how to make one.

cmake_minimum_required(VERSION 3.25)

set(driver forms/win32/tests/host/fine-color-wine-e2e-test)
if(DEFINED ENV{FINE_COLOR_LINUX_BUILD})
  set(linux $ENV{FINE_COLOR_LINUX_BUILD})
else()
  set(linux ${DEFAULT_LINUX_BUILD})
endif()
if(NOT EXISTS ${linux}/${driver})
  message(FATAL_ERROR "no test program at ${linux}/${driver}: make it with 'cmake --preset "
    "release && cmake --build --preset release --target fine-color-wine-e2e-test', or name "
    "another Linux build in FINE_COLOR_LINUX_BUILD (scripts/test-windows.sh does the first)")
endif()

set(ENV{FINE_COLOR_BINARY} ${PROGRAM})
execute_process(COMMAND ${EMULATOR} --native ${linux}/${driver} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the end-to-end test failed (${status})")
endif()
