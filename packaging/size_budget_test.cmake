# The test of packaging/size_budget.cmake: each way of measuring passes at its budget and fails
# one byte over it. Run with cmake -P, with -DSCRIPT=the script and -DWORK=a scratch folder.

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/site/scripts")

# A file of exactly n bytes.
function(write_bytes path n)
  string(REPEAT "x" ${n} text)
  file(WRITE "${path}" "${text}")
endfunction()

set(failures 0)
# Runs the script with the arguments; EXPECT is PASS or FAIL.
function(expect outcome)
  execute_process(COMMAND ${CMAKE_COMMAND} ${ARGN} -P "${SCRIPT}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(result EQUAL 0)
    set(got PASS)
  else()
    set(got FAIL)
  endif()
  if(NOT got STREQUAL outcome)
    message(SEND_ERROR "expected ${outcome}, got ${got}: ${ARGN}\n${out}")
  endif()
endfunction()

# A file against a fixed budget.
write_bytes("${WORK}/program" 1000)
expect(PASS -DFILE=${WORK}/program -DBUDGET=1000)
expect(FAIL -DFILE=${WORK}/program -DBUDGET=999)
expect(FAIL -DFILE=${WORK}/absent -DBUDGET=1000)
expect(FAIL -DFILE=${WORK}/program -DBUDGET=lots)

# A file against a committed figure and a growth: 1000 bytes plus 5 % is 1050.
file(WRITE "${WORK}/figure.txt" "1000 bytes, as committed\n")
write_bytes("${WORK}/grown" 1050)
expect(PASS -DFILE=${WORK}/grown -DFIGURE=${WORK}/figure.txt -DGROWTH=5)
write_bytes("${WORK}/grown" 1051)
expect(FAIL -DFILE=${WORK}/grown -DFIGURE=${WORK}/figure.txt -DGROWTH=5)
file(WRITE "${WORK}/figure.txt" "about a thousand\n")
expect(FAIL -DFILE=${WORK}/grown -DFIGURE=${WORK}/figure.txt -DGROWTH=5)

# A site: its files gzipped one by one. The budget is set from what the script itself
# measures, so that the case one byte over is exact whatever the compressor makes.
write_bytes("${WORK}/site/index.html" 3000)
file(WRITE "${WORK}/site/scripts/start.js" "console.log('start');\n")
set(packed 0)
foreach(file index.html scripts/start.js)
  file(ARCHIVE_CREATE OUTPUT "${WORK}/one.gz" PATHS "${WORK}/site/${file}" FORMAT raw
    COMPRESSION GZip COMPRESSION_LEVEL 9)
  file(SIZE "${WORK}/one.gz" size)
  math(EXPR packed "${packed} + ${size}")
endforeach()
math(EXPR under "${packed} - 1")
expect(PASS -DSITE=${WORK}/site -DBUDGET=${packed} -DWORK=${WORK}/packed)
expect(FAIL -DSITE=${WORK}/site -DBUDGET=${under} -DWORK=${WORK}/packed)
# The files are compressed, not counted as they are.
expect(PASS -DSITE=${WORK}/site -DBUDGET=1000 -DWORK=${WORK}/packed)
expect(FAIL -DSITE=${WORK}/empty -DBUDGET=1000 -DWORK=${WORK}/packed)
