# Readies Wine before the first test of a cross build runs: starts the prefix's server, to stay
# for 30 s after the last program ends, and starts the prefix's services with an empty program.
# Without it every test program waits about 3 s for Wine to start up again. When a server is
# already running (scripts/test-windows.sh starts one of its own), it is left as it is.
#
# Usage: cmake -DWINE=... -DWINESERVER=... -P wine_ready.cmake

cmake_minimum_required(VERSION 3.25)

# The server needs the prefix's folder; Wine fills an empty one on its first start.
if(DEFINED ENV{WINEPREFIX})
  set(prefix $ENV{WINEPREFIX})
else()
  set(prefix $ENV{HOME}/.wine)
endif()
file(MAKE_DIRECTORY ${prefix})

# The server and the services stay running after the commands end, holding on to the output
# they were given; so the output goes to a file, and not to a pipe that would then stay open.
set(log ${CMAKE_CURRENT_BINARY_DIR}/wine-ready.log)
# This fails, harmlessly, when the prefix already has a server.
execute_process(COMMAND ${WINESERVER} -p30
  INPUT_FILE /dev/null OUTPUT_FILE ${log} ERROR_FILE ${log} RESULT_VARIABLE ignored)
execute_process(COMMAND ${WINE} cmd /c exit
  INPUT_FILE /dev/null OUTPUT_FILE ${log} ERROR_FILE ${log} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ ${log} output)
  message(FATAL_ERROR "Wine cannot run programs in ${prefix}:\n${output}")
endif()
message(STATUS "Wine is ready in ${prefix}")
