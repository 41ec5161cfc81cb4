# Joins script parts into one classic script inside one function, so that the parts share a scope of their
# own and nothing leaks into the page's global scope. The parts are either the files ORDER lists (names
# relative to its folder; blank lines, lines starting with "#" and names of parts not written yet are
# skipped) or the files PARTS names.
# Usage: cmake -DORDER=<file> -DOUTPUT=<file> -P join-script.cmake
#        cmake "-DPARTS=<file>;<file>" -DOUTPUT=<file> -P join-script.cmake
if(DEFINED ORDER)
  get_filename_component(parts_dir "${ORDER}" DIRECTORY)
  file(STRINGS "${ORDER}" names)
  set(PARTS "")
  foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    if(name STREQUAL "" OR name MATCHES "^#")
      continue()
    endif()
    if(NOT EXISTS "${parts_dir}/${name}")
      message(STATUS "Joined page script: skipping ${name}, which does not exist")
      continue()
    endif()
    list(APPEND PARTS "${parts_dir}/${name}")
  endforeach()
endif()
set(script "(() => {\n")
foreach(part_file IN LISTS PARTS)
  file(READ "${part_file}" part)
  string(APPEND script "${part}")
  if(NOT part MATCHES "\n$")
    string(APPEND script "\n")
  endif()
endforeach()
string(APPEND script "})();\n")
# Written through a temporary file so that an interrupted run leaves no half script behind.
file(WRITE "${OUTPUT}.tmp" "${script}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
