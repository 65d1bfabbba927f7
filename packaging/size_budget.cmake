# Fails when a program file or a site is larger than its budget. Run with cmake -P, with one of:
#
#   -DFILE=path -DBUDGET=bytes
#       the file's size in bytes is at most BUDGET;
#   -DFILE=path -DFIGURE=path -DGROWTH=percent
#       the file's size is at most the figure written in the file FIGURE (a whole number of
#       bytes, the first word of its first line) grown by GROWTH per cent;
#   -DSITE=folder -DBUDGET=bytes -DWORK=folder
#       the sizes of the site's files, each gzipped at level 9 on its own, add up to at most
#       BUDGET. A browser fetches every file of a site apart, each compressed on its own, so
#       that is what it downloads; an archive of the whole site would share one dictionary
#       among the files and come out smaller than any download. WORK holds the compressed
#       copies.
#
# Each prints the size that it measured against the budget, so that a failing run says by how
# much.

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

function(check_whole name value)
  if(NOT "${value}" MATCHES "^[0-9]+$")
    fail("${name} must be a whole number of bytes, not '${value}'")
  endif()
endfunction()

if(DEFINED SITE)
  get_filename_component(SITE "${SITE}" ABSOLUTE)
  if(NOT DEFINED BUDGET OR NOT DEFINED WORK)
    fail("a site's budget needs -DBUDGET and -DWORK")
  endif()
  check_whole(BUDGET "${BUDGET}")
  if(NOT IS_DIRECTORY "${SITE}")
    fail("there is no site in ${SITE}")
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SITE}" "${SITE}/*")
  if(NOT files)
    fail("the site in ${SITE} has no files")
  endif()
  list(SORT files)
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  set(total 0)
  set(index 0)
  foreach(file IN LISTS files)
    math(EXPR index "${index} + 1")
    set(packed "${WORK}/${index}.gz")
    file(ARCHIVE_CREATE OUTPUT "${packed}" PATHS "${SITE}/${file}" FORMAT raw
      COMPRESSION GZip COMPRESSION_LEVEL 9)
    file(SIZE "${packed}" size)
    math(EXPR total "${total} + ${size}")
  endforeach()
  list(LENGTH files count)
  set(what "the site in ${SITE} (${count} files, each gzipped at level 9 on its own)")
  set(size ${total})
  set(limit ${BUDGET})
elseif(DEFINED FILE)
  if(NOT EXISTS "${FILE}" OR IS_DIRECTORY "${FILE}")
    fail("there is no file ${FILE}")
  endif()
  file(SIZE "${FILE}" size)
  if(DEFINED BUDGET)
    check_whole(BUDGET "${BUDGET}")
    set(what "${FILE}")
    set(limit ${BUDGET})
  elseif(DEFINED FIGURE AND DEFINED GROWTH)
    check_whole(GROWTH "${GROWTH}")
    file(STRINGS "${FIGURE}" lines LIMIT_COUNT 1)
    string(REGEX MATCH "^[0-9]+" figure "${lines}")
    check_whole("the figure in ${FIGURE}" "${figure}")
    # The figure grown by GROWTH per cent, rounded down to a whole byte.
    math(EXPR limit "${figure} * (100 + ${GROWTH}) / 100")
    set(what "${FILE} (the committed figure ${figure} bytes plus ${GROWTH} %)")
  else()
    fail("a file's budget needs -DBUDGET, or -DFIGURE and -DGROWTH")
  endif()
else()
  fail("say what to measure: -DFILE or -DSITE")
endif()

if(size GREATER limit)
  math(EXPR over "${size} - ${limit}")
  fail("${what}: ${size} bytes, over its budget of ${limit} bytes by ${over}")
endif()
message(STATUS "${what}: ${size} bytes, within its budget of ${limit} bytes")
