# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 toolchain, the variant with POSIX
# threads (std::thread and std::mutex need it), and runs the resulting programs under Wine.
#
# Every program is linked statically, so that it imports only DLLs of the system itself and
# none of the compiler's run-time libraries (libstdc++, libgcc, libwinpthread).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FINE_COLOR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FINE_COLOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FINE_COLOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${FINE_COLOR_MINGW_TRIPLE}-windres)

# Libraries and headers come from the target's tree only; programs run during the build come
# from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${FINE_COLOR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The linker writes no time of its own into the program file's header, so that the same sources
# give the same bytes, and so do the installer and the archive that hold it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# CTest, and GoogleTest's test discovery, run the test programs under Wine, in the Wine session
# of the tests, through the script that the realisation of the build writes into the build
# folder.
find_program(FINE_COLOR_WINE wine)
if(FINE_COLOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/in-wine-session)
endif()
