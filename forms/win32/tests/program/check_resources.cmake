# Checks the resources of a Windows program file, as read from the file by wrestool:
#   - exactly one icon group, whose three images are, byte for byte, the images of the
#     program's icon file, in its order and with its sizes and colour depths;
#   - exactly one version resource, whose fixed part and whose strings state VERSION;
#   - exactly one application manifest, the one the build wrote (MANIFEST); for a program file
#     that another tool made, such as the installer, which brings its own, no MANIFEST is given
#     and the manifest is only counted.
#
# Usage: cmake -DWRESTOOL=... -DPROGRAM=file.exe -DICON=file.ico [-DMANIFEST=file.manifest]
#              -DVERSION=1.00 -DWORK=dir -P check_resources.cmake

cmake_minimum_required(VERSION 3.25)

file(MAKE_DIRECTORY ${WORK})

# Runs wrestool with the arguments; its output goes to the file `out` if one is given.
function(wrestool out)
  if(out)
    execute_process(COMMAND ${WRESTOOL} ${ARGN} ${PROGRAM} OUTPUT_FILE ${out}
      RESULT_VARIABLE status ERROR_VARIABLE error)
  else()
    execute_process(COMMAND ${WRESTOOL} ${ARGN} ${PROGRAM} OUTPUT_VARIABLE listing
      RESULT_VARIABLE status ERROR_VARIABLE error)
    set(listing "${listing}" PARENT_SCOPE)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wrestool ${ARGN} ${PROGRAM} failed: ${error}")
  endif()
endfunction()

# Sets `result` to the little-endian number of `size` bytes at byte `at` of the hex string.
function(read_le hex at size result)
  math(EXPR start "2 * ${at}")
  math(EXPR length "2 * ${size}")
  string(SUBSTRING "${hex}" ${start} ${length} bytes)
  string(LENGTH "${bytes}" got)
  if(NOT got EQUAL length)
    message(FATAL_ERROR "a resource ends before byte ${at} + ${size}")
  endif()
  string(REGEX REPLACE "(..)" "\\1;" bytes "${bytes}")
  list(REVERSE bytes)
  list(JOIN bytes "" bytes)
  math(EXPR value "0x${bytes}")
  set(${result} ${value} PARENT_SCOPE)
endfunction()

# Sets `result` to the hex string of the text in UTF-16, little-endian, as the version resource
# stores it.
function(utf16_hex text result)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${result} ${hex} PARENT_SCOPE)
endfunction()

# Sets `result` to the names of the resources of the type in the listing.
function(names_of type result)
  string(REGEX MATCHALL "--type=${type} --name=[^ ]+" lines "${listing}")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*--name=" "" name "${line}")
    list(APPEND names ${name})
  endforeach()
  set(${result} ${names} PARENT_SCOPE)
endfunction()

wrestool("" --list)
names_of(14 groups)
names_of(3 icons)
names_of(16 versions)
names_of(24 manifests)
list(LENGTH groups group_count)
list(LENGTH icons icon_count)
list(LENGTH versions version_count)
list(LENGTH manifests manifest_count)
if(NOT group_count EQUAL 1 OR NOT icon_count EQUAL 3 OR NOT version_count EQUAL 1
   OR NOT manifest_count EQUAL 1)
  message(FATAL_ERROR "${PROGRAM} holds ${group_count} icon groups, ${icon_count} icons, "
    "${version_count} version resources and ${manifest_count} manifests, not 1, 3, 1 and 1:\n"
    "${listing}")
endif()

# The icon group and the icon file: the same images, in the same order.
wrestool(${WORK}/group.bin --extract --raw --type=14 --name=${groups})
file(READ ${WORK}/group.bin group HEX)
file(READ ${ICON} ico HEX)
read_le("${group}" 2 2 kind)
read_le("${group}" 4 2 count)
read_le("${ico}" 4 2 ico_count)
if(NOT kind EQUAL 1 OR NOT count EQUAL 3 OR NOT ico_count EQUAL 3)
  message(FATAL_ERROR "the icon group holds ${count} images of kind ${kind}, "
    "the icon file ${ico_count}; expected 3 icon images in both")
endif()
foreach(i RANGE 0 2)
  math(EXPR entry "6 + 14 * ${i}")       # An entry of the group: 14 bytes.
  math(EXPR ico_entry "6 + 16 * ${i}")   # An entry of the icon file: 16 bytes.
  foreach(field width:0:1 height:1:1 colours:2:1 planes:4:2 bits:6:2 bytes:8:4)
    string(REPLACE ":" ";" field "${field}")
    list(GET field 0 name)
    list(GET field 1 offset)
    list(GET field 2 size)
    math(EXPR at "${entry} + ${offset}")
    math(EXPR ico_at "${ico_entry} + ${offset}")
    read_le("${group}" ${at} ${size} value)
    read_le("${ico}" ${ico_at} ${size} ico_value)
    if(NOT value EQUAL ico_value)
      message(FATAL_ERROR "image ${i}: the group gives ${name} ${value}, the icon file ${ico_value}")
    endif()
    set(${name} ${value})
  endforeach()
  math(EXPR at "${entry} + 12")
  read_le("${group}" ${at} 2 id)
  math(EXPR at "${ico_entry} + 12")
  read_le("${ico}" ${at} 4 offset)
  math(EXPR start "2 * ${offset}")
  math(EXPR length "2 * ${bytes}")
  string(SUBSTRING "${ico}" ${start} ${length} expected)
  wrestool(${WORK}/icon-${i}.bin --extract --raw --type=3 --name=${id})
  file(READ ${WORK}/icon-${i}.bin image HEX)
  if(NOT image STREQUAL expected)
    message(FATAL_ERROR "image ${i} (icon resource ${id}) differs from the icon file's")
  endif()
  message(STATUS "image ${i}: ${width} x ${height}, ${bits} bits a pixel, as in the icon file")
endforeach()

# The version resource: the fixed part follows its signature 0xFEEF04BD; then come the strings.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)$" parts "${VERSION}")
if(NOT parts)
  message(FATAL_ERROR "VERSION ${VERSION} is not of the form major.minor")
endif()
math(EXPR version_ms "(${CMAKE_MATCH_1} << 16) | ${CMAKE_MATCH_2}")
wrestool(${WORK}/version.bin --extract --raw --type=16 --name=${versions})
file(READ ${WORK}/version.bin version HEX)
string(FIND "${version}" "bd04effe" signature)
math(EXPR odd "${signature} % 2")
if(signature LESS 0 OR odd)
  message(FATAL_ERROR "the version resource has no fixed part")
endif()
math(EXPR fixed "${signature} / 2")
foreach(field file_ms:8 file_ls:12 product_ms:16 product_ls:20)
  string(REPLACE ":" ";" field "${field}")
  list(GET field 0 name)
  list(GET field 1 offset)
  math(EXPR at "${fixed} + ${offset}")
  read_le("${version}" ${at} 4 ${name})
endforeach()
if(NOT file_ms EQUAL version_ms OR NOT file_ls EQUAL 0 OR NOT product_ms EQUAL version_ms
   OR NOT product_ls EQUAL 0)
  message(FATAL_ERROR "the fixed version is ${file_ms}.${file_ls}, the product's "
    "${product_ms}.${product_ls}; expected ${version_ms}.0 for ${VERSION}")
endif()
# A string is its name, ended by a zero and padded to four bytes, then its value, ended by a zero.
foreach(pair FileVersion=${VERSION} ProductVersion=${VERSION} ProductName=fine-color)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 key)
  list(GET pair 1 value)
  utf16_hex("${key}" key_hex)
  utf16_hex("${value}" value_hex)
  if(NOT version MATCHES "${key_hex}0000(0000)?${value_hex}0000")
    message(FATAL_ERROR "the version resource does not state ${key} ${value}")
  endif()
endforeach()
message(STATUS "version resource: ${VERSION}")

# The manifest, exactly as the build wrote it.
if(NOT MANIFEST)
  return()
endif()
wrestool(${WORK}/manifest.xml --extract --raw --type=24 --name=${manifests})
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/manifest.xml ${MANIFEST}
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the manifest in ${PROGRAM} is not ${MANIFEST}")
endif()
message(STATUS "manifest: ${MANIFEST}")
