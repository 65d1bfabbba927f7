# Checks that a Windows program file imports only DLLs of the system, and none of the
# compiler's run-time DLLs (libstdc++, libgcc, libwinpthread): the program is linked statically.
#
# Usage: cmake -DOBJDUMP=... -DPROGRAM=file.exe -P check_imports.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()

# The DLLs that every installation of Windows 10 and newer has.
set(system_dlls
  advapi32 bcrypt comctl32 comdlg32 dwmapi gdi32 imm32 kernel32 msvcrt ntdll ole32 oleaut32
  shcore shell32 shlwapi user32 uxtheme version winmm ws2_32)

string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${headers}")
if(NOT names)
  message(FATAL_ERROR "${PROGRAM} imports no DLL at all; the headers are not understood")
endif()
set(imported)
set(foreign)
foreach(line IN LISTS names)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  list(APPEND imported ${dll})
  string(TOLOWER "${dll}" key)
  string(REGEX REPLACE "\\.dll$" "" key "${key}")
  if(NOT key IN_LIST system_dlls)
    list(APPEND foreign ${dll})
  endif()
endforeach()
list(JOIN imported ", " imported)
message(STATUS "${PROGRAM} imports ${imported}")
if(foreign)
  list(JOIN foreign ", " foreign)
  message(FATAL_ERROR "${PROGRAM} imports DLLs that are not part of Windows: ${foreign}")
endif()
