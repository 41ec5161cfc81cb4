# Joins the parts of the main page script into one file, in the order PARTS_DIR/ORDER lists them, inside
# one function, so that the parts share a scope of their own and nothing leaks into the page's global scope.
# Blank lines and lines starting with "#" are skipped, and so are names of parts not written yet.
# Usage: cmake -DPARTS_DIR=<dir> -DOUTPUT=<file> -P join-main-script.cmake
file(STRINGS "${PARTS_DIR}/ORDER" names)
set(script "(() => {\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  if(name STREQUAL "" OR name MATCHES "^#")
    continue()
  endif()
  if(NOT EXISTS "${PARTS_DIR}/${name}")
    message(STATUS "Main page script: skipping ${name}, which does not exist")
    continue()
  endif()
  file(READ "${PARTS_DIR}/${name}" part)
  string(APPEND script "${part}")
  if(NOT part MATCHES "\n$")
    string(APPEND script "\n")
  endif()
endforeach()
string(APPEND script "})();\n")
# Written through a temporary file so that an interrupted run leaves no half script behind.
file(WRITE "${OUTPUT}.tmp" "${script}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
