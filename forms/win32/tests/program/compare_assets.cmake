# Checks that the icon file and the source picture that this build generated are byte for byte
# those of the Linux build.
#
# Usage: cmake -DASSETS=dir -DDEFAULT_LINUX_BUILD=dir -P compare_assets.cmake
# The Linux build is $ENV{FINE_COLOR_LINUX_BUILD} if that is set, and otherwise
# DEFAULT_LINUX_BUILD; the test fails when it does not hold the files, saying how to make them.

cmake_minimum_required(VERSION 3.25)

set(files fine-color.ico source-picture.bmp)
if(DEFINED ENV{FINE_COLOR_LINUX_BUILD})
  set(linux $ENV{FINE_COLOR_LINUX_BUILD})
else()
  set(linux ${DEFAULT_LINUX_BUILD})
endif()

foreach(file IN LISTS files)
  set(ours ${ASSETS}/${file})
  set(theirs ${linux}/assets/${file})
  if(NOT EXISTS ${theirs})
    message(FATAL_ERROR "the Linux build has no ${theirs}: make it with 'cmake --preset release "
      "&& cmake --build --preset release --target fine-color', or name another Linux build in "
      "FINE_COLOR_LINUX_BUILD (scripts/test-windows.sh does the first)")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ours} ${theirs}
    RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${ours} differs from ${theirs}")
  endif()
  file(SHA256 ${ours} hash)
  message(STATUS "${file}: the same bytes in both builds, SHA-256 ${hash}")
endforeach()
