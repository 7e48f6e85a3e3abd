# embed_text(target file): makes the bytes of `file` available to `target` as
# `#include "embedded/<name>.inc"`, a comma-separated list of byte values
# (no terminating NUL), regenerated whenever the file changes.
function(embed_text target source)
  get_filename_component(name ${source} NAME)
  set(output_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(output ${output_dir}/${name}.inc)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/${source} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${source}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
