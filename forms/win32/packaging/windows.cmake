# The Windows distribution: an installer made with NSIS and a portable ZIP archive, both built
# by scripts/package-windows.sh, which runs cpack in the Windows build tree.
#
# Both hold the same two files, side by side at the top of the program's folder:
# fine-color.exe, which is linked statically and needs nothing beside it, and the licence as
# LICENSE.txt, with the line ends that Windows' own editors expect. The installer adds its
# uninstaller there, a Start-menu shortcut and the entry under "Apps & features".

# The licence, once more with CR LF line ends. Nothing in it is substituted: the text holds no
# @ signs, and the package tests compare the installed copy with LICENSE line for line.
set(FINE_COLOR_WINDOWS_LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${FINE_COLOR_WINDOWS_LICENSE}
  @ONLY NEWLINE_STYLE CRLF)
install(FILES ${FINE_COLOR_WINDOWS_LICENSE} DESTINATION .)

# The values reach the installer script exactly as they are written here.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_NAME fine-color)
set(CPACK_PACKAGE_VENDOR "${FINE_COLOR_VENDOR}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find the red region of a picture")
set(CPACK_PACKAGE_FILE_NAME fine-color-${PROJECT_VERSION}-win64)
set(CPACK_RESOURCE_FILE_LICENSE ${FINE_COLOR_WINDOWS_LICENSE})
# The archive holds the two files at its top, with no folder around them: Windows' own
# "Extract All" already puts them in a folder named after the archive.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# The installer is a 64-bit program, as fine-color.exe is, so it sees the 64-bit "Program
# Files" folder and the registry without redirection, and it runs where only 64-bit Windows
# programs run. Like the program file, it states the version 1.00 in a version resource, which
# the file's properties show, and carries the program's icon (below).
math(EXPR version_major "${PROJECT_VERSION_MAJOR}")
math(EXPR version_minor "${PROJECT_VERSION_MINOR}")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_copyright REGEX "^Copyright " LIMIT_COUNT 1)
set(CPACK_NSIS_DEFINES "Target amd64-unicode
VIProductVersion ${version_major}.${version_minor}.0.0
VIFileVersion ${version_major}.${version_minor}.0.0
VIAddVersionKey ProductName fine-color
VIAddVersionKey ProductVersion ${PROJECT_VERSION}
VIAddVersionKey FileVersion ${PROJECT_VERSION}
VIAddVersionKey FileDescription \"Installer of fine-color ${PROJECT_VERSION}\"
VIAddVersionKey CompanyName \"${FINE_COLOR_VENDOR}\"
VIAddVersionKey LegalCopyright \"${licence_copyright}\"")
# Per machine, into Program Files\fine-color. The installer asks for an administrator and then
# writes the shortcut and the registry entries for all users.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY fine-color)
# One registry key for every version, so that a newer installer, or the same one run again,
# takes over the entry instead of adding a second one. Before it installs, it runs the
# uninstaller of what is there, so that no file of an older version stays behind; a silent
# install does so without asking.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY fine-color)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# What the installer and "Apps & features" show: the name, the version (CPACK_PACKAGE_VERSION),
# the publisher (CPACK_PACKAGE_VENDOR) and the program's own icon. There is no homepage to link
# to, so the entry has no link (CPack writes none for an empty CPACK_NSIS_URL_INFO_ABOUT).
set(CPACK_NSIS_PACKAGE_NAME fine-color)
set(CPACK_NSIS_DISPLAY_NAME fine-color)
set(CPACK_NSIS_INSTALLED_ICON_NAME fine-color.exe)
set(CPACK_NSIS_MUI_ICON ${FINE_COLOR_ICON_ICO})
set(CPACK_NSIS_MUI_UNIICON ${FINE_COLOR_ICON_ICO})
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The Start-menu shortcut names the program file as its icon explicitly, as well as its target
# and its working folder. The uninstaller removes it from the folder it was made in. These
# commands run last in the uninstall, after the installer's own registry key has gone, so they
# also remove the publisher's key above it once no other program of the publisher uses it.
set(CPACK_NSIS_CREATE_ICONS_EXTRA
  "SetOutPath \"$INSTDIR\"
  CreateShortCut \"$SMPROGRAMS\\$STARTMENU_FOLDER\\fine-color.lnk\" \\
    \"$INSTDIR\\fine-color.exe\" \"\" \"$INSTDIR\\fine-color.exe\" 0 SW_SHOWNORMAL \"\" \\
    \"${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\"")
set(CPACK_NSIS_DELETE_ICONS_EXTRA
  "Delete \"$SMPROGRAMS\\$MUI_TEMP\\fine-color.lnk\"
  DeleteRegKey /ifempty SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\"")
# A running fine-color.exe cannot be replaced or removed: the system keeps its file open.
# Without a guard, an install over a running copy exited 0 keeping the old program file, and
# the uninstaller removed the entry and the shortcuts, left fine-color.exe behind for good and
# reported success. So the installer and the uninstaller find out before they change
# anything, by opening the installed program file for writing, which fails while the program
# runs from it (or while anything else keeps it from being written). They then ask for the
# program to be closed and try again, or stop at once with nothing changed and exit code 2; a
# silent one stops at once. The commands below check the program file in FOLDER, an NSIS
# variable, with labels that begin with PREFIX.
function(fine_color_nsis_wait_until_closed variable folder prefix)
  set(${variable} "${prefix}_check:
  ClearErrors
  IfFileExists \"${folder}\\fine-color.exe\" 0 ${prefix}_free
  FileOpen $R9 \"${folder}\\fine-color.exe\" a
  IfErrors 0 ${prefix}_closed
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
    \"fine-color is running. Close it and choose Retry to go on, or choose Cancel to stop: nothing has been changed.\" \
    /SD IDCANCEL IDRETRY ${prefix}_check
  SetErrorLevel 2
  Quit
${prefix}_closed:
  FileClose $R9
${prefix}_free:
" PARENT_SCOPE)
endfunction()
# The uninstaller checks before it removes anything, and the installer before it writes its
# first file.
fine_color_nsis_wait_until_closed(installed_check "$INSTDIR" fine_color_installed)
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "${installed_check}")
# CPack's installer runs the uninstaller of what is installed before its pages show
# (CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL), and takes any exit code but 0 for a failure
# that it reports in a message box which even a silent install shows, so that a silent install
# over a running copy would wait for a click for ever. CPack's own template is used with two
# changes, made here from the one that comes with CMake: the installed program file is checked
# before the old uninstaller runs, and a failed uninstall is said in a box that a silent
# install does not show, and ends the install with exit code 2.
fine_color_nsis_wait_until_closed(previous_check "$3" fine_color_previous)
set(template ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
file(READ ${template} text)
set(run_uninstaller "  ExecWait '\"$0\" /S _?=$3' ;Do not copy the uninstaller to a temp file")
set(report_failure "  MessageBox MB_OK|MB_ICONSTOP \"Uninstall failed.\"\n  Abort")
string(FIND "${text}" "${run_uninstaller}" at_run)
string(FIND "${text}" "${report_failure}" at_report)
if(at_run EQUAL -1 OR at_report EQUAL -1)
  message(FATAL_ERROR "${template} does not run the old uninstaller as the installer expects")
endif()
string(REPLACE "${run_uninstaller}" "${previous_check}${run_uninstaller}" text "${text}")
string(REPLACE "${report_failure}"
  "  MessageBox MB_OK|MB_ICONSTOP \"Uninstall failed.\" /SD IDOK\n  SetErrorLevel 2\n  Abort"
  text "${text}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/nsis-template/NSIS.template.in "${text}")
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_BINARY_DIR}/nsis-template)
# The files keep no time stamp of the build machine, so that their dates on the user's machine
# are those of the installation, and the same commit gives the same installer.
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "${installed_check}
  SetDateSave off")
# Solid LZMA: the smallest installer of the compressors that NSIS offers (375 KiB, against 383
# KiB with LZMA file by file, 419 KiB with bzip2 and 451 KiB with zlib).
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
include(CPack)
