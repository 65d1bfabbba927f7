# Checks that the icon file and the source picture that this build generated are byte for byte
# those of the Linux build.
#
# Usage: cmake -DASSETS=dir -DDEFAULT_LINUX_BUILD=dir -P compare_assets.cmake
# The Linux build is $ENV{FINE_COLOR_LINUX_BUILD} if that is set, and must then hold the files;
# otherwise it is DEFAULT_LINUX_BUILD, and the test is skipped when that holds none.

cmake_minimum_required(VERSION 3.25)

set(files fine-color.ico source-picture.bmp)
if(DEFINED ENV{FINE_COLOR_LINUX_BUILD})
  set(linux $ENV{FINE_COLOR_LINUX_BUILD})
else()
  set(linux ${DEFAULT_LINUX_BUILD})
  foreach(file IN LISTS files)
    if(NOT EXISTS ${linux}/assets/${file})
      message("assets-match-linux-build: skipped, no Linux build at ${linux}"
              " (set FINE_COLOR_LINUX_BUILD to name one)")
      return()
    endif()
  endforeach()
endif()

foreach(file IN LISTS files)
  set(ours ${ASSETS}/${file})
  set(theirs ${linux}/assets/${file})
  if(NOT EXISTS ${theirs})
    message(FATAL_ERROR "the Linux build has no ${theirs}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ours} ${theirs}
    RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${ours} differs from ${theirs}")
  endif()
  file(SHA256 ${ours} hash)
  message(STATUS "${file}: the same bytes in both builds, SHA-256 ${hash}")
endforeach()
