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
# The files keep no time stamp of the build machine, so that their dates on the user's machine
# are those of the installation, and the same commit gives the same installer.
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "SetDateSave off")
# Solid LZMA: the smallest installer of the compressors that NSIS offers (375 KiB, against 383
# KiB with LZMA file by file, 419 KiB with bzip2 and 451 KiB with zlib).
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
include(CPack)
