# Puts the site together in SITE, from the built program and the page's files, and packs it as
# ARCHIVE. Run as a script (cmake -P) at every build; files that did not change keep their time
# stamps. The archive is reproducible: its members are in sorted order, with fixed modes and
# the time SOURCE_DATE_EPOCH, or the last commit's time, and nothing else of the files.
#
# Variables: SOURCE (forms/web), SITE, ARCHIVE, PROGRAM_JS, PROGRAM_WASM, ICON, ICONS (the
# PNG files), WINDOW (the files of the start-up window's markup and of its style rules),
# PICTURE_STYLE (the style rule that shows the source picture before the program runs), NAME,
# DESCRIPTION, VERSION, SOURCE_DIR (the project), PYTHON.
cmake_minimum_required(VERSION 3.25)

set(mode FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(MAKE_DIRECTORY ${SITE})

function(copy_in from to)
  file(COPY_FILE ${from} ${SITE}/${to} ONLY_IF_DIFFERENT)
  file(CHMOD ${SITE}/${to} ${mode})
endfunction()

copy_in(${PROGRAM_JS} fine-color.js)
copy_in(${PROGRAM_WASM} fine-color.wasm)
copy_in(${ICON} favicon.ico)
list(GET WINDOW 0 window_markup)
list(GET WINDOW 1 window_style)
file(READ ${window_markup} FINE_COLOR_WEB_WINDOW)
string(STRIP "${FINE_COLOR_WEB_WINDOW}" FINE_COLOR_WEB_WINDOW)
# The style sheet ends with the places of the start-up window, which the page has in its markup.
file(READ ${window_style} FINE_COLOR_WEB_WINDOW_STYLE)
string(STRIP "${FINE_COLOR_WEB_WINDOW_STYLE}" FINE_COLOR_WEB_WINDOW_STYLE)
# Then the source picture, shown in its picture box as soon as the page is laid out.
file(READ ${PICTURE_STYLE} picture_style)
string(STRIP "${picture_style}" picture_style)
string(APPEND FINE_COLOR_WEB_WINDOW_STYLE "\n${picture_style}")
copy_in(${SOURCE}/site/start.js start.js)
foreach(png IN LISTS ICONS)
  get_filename_component(png_name ${png} NAME)
  copy_in(${png} ${png_name})
endforeach()

# Only the page's own origin, the compilation of the module, and images from data: URLs, which
# is how the style sheet carries the source picture.
set(FINE_COLOR_WEB_CSP "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data:; connect-src 'self'; manifest-src 'self'; worker-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'")
set(FINE_COLOR_WEB_NAME ${NAME})
set(PROJECT_DESCRIPTION ${DESCRIPTION})
configure_file(${SOURCE}/site/index.html.in ${SITE}/index.html @ONLY ${mode})
configure_file(${SOURCE}/site/style.css.in ${SITE}/style.css @ONLY ${mode})
configure_file(${SOURCE}/site/manifest.webmanifest.in ${SITE}/manifest.webmanifest @ONLY ${mode})

# The service worker caches every other file of the site, under a name that changes with
# their content.
file(GLOB files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(contents "")
set(FINE_COLOR_WEB_FILES "'./'")
foreach(f IN LISTS files)
  file(SHA256 ${SITE}/${f} hash)
  string(APPEND contents "${f} ${hash}\n")
  string(APPEND FINE_COLOR_WEB_FILES ", '${f}'")
endforeach()
string(SHA256 site_hash "${contents}")
string(SUBSTRING ${site_hash} 0 16 site_hash)
set(FINE_COLOR_WEB_CACHE "${NAME}-${VERSION}-${site_hash}")
configure_file(${SOURCE}/site/sw.js.in ${SITE}/sw.js @ONLY ${mode})

# The archive.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_failed
    ERROR_QUIET)
  if(git_failed OR epoch STREQUAL "")
    message(FATAL_ERROR "no commit to take the archive's time from; set SOURCE_DATE_EPOCH")
  endif()
endif()
file(REMOVE ${ARCHIVE})
execute_process(
  COMMAND ${PYTHON} ${SOURCE}/make_archive.py ${ARCHIVE} ${SITE} ${epoch}
  COMMAND_ERROR_IS_FATAL ANY)
