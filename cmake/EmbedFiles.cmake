# tovi_embed_files(<target> NAMESPACE <ns> FILES <symbol>=<path> ...)
# Builds a static library whose header "<target>.h" declares, for each file,
#   namespace <ns> { std::string_view <symbol>(); }
# with the file's bytes compiled in. The bytes are regenerated when a file changes.
set(TOVI_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake")

function(tovi_embed_files target)
  cmake_parse_arguments(ARG "" "NAMESPACE" "FILES" ${ARGN})
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(header "${out_dir}/${target}.h")
  set(sources "")
  set(decls "")
  foreach(entry IN LISTS ARG_FILES)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 symbol)
    list(GET parts 1 path)
    get_filename_component(path "${path}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(source "${out_dir}/${symbol}.cpp")
    add_custom_command(
      OUTPUT "${source}"
      COMMAND ${CMAKE_COMMAND} -DINPUT=${path} -DOUTPUT=${source} -DSYMBOL=${symbol}
              -DNAMESPACE=${ARG_NAMESPACE} -P "${TOVI_EMBED_SCRIPT}"
      DEPENDS "${path}" "${TOVI_EMBED_SCRIPT}"
      COMMENT "Embedding ${path}"
      VERBATIM)
    list(APPEND sources "${source}")
    string(APPEND decls "std::string_view ${symbol}();\n")
  endforeach()
  file(MAKE_DIRECTORY "${out_dir}")
  file(GENERATE OUTPUT "${header}" CONTENT
"// Generated: files built into the executable.
#pragma once
#include <string_view>
namespace ${ARG_NAMESPACE} {
${decls}}
")
  add_library(${target} STATIC ${sources} "${header}")
  target_include_directories(${target} PUBLIC "${out_dir}")
endfunction()
