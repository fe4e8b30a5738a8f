# os2_embed_resources(<target> <type> <id> <file> ...): embeds resource files
# into the module's resource table, which DosGetResource reads. Shared by the
# build and by the installed plug-in kit (ChordletConfig.cmake).

set(OS2_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake)

function(os2_embed_resources target)
  set(resources ${ARGN})
  list(LENGTH resources count)
  math(EXPR remainder "${count} % 3")
  if(count EQUAL 0 OR NOT remainder EQUAL 0)
    message(FATAL_ERROR "os2_embed_resources(${target}): expected <type> <id> <file> triples")
  endif()
  set(files "")
  set(defines "")
  set(index 0)
  set(number 0)
  while(index LESS count)
    list(GET resources ${index} type)
    math(EXPR index "${index} + 1")
    list(GET resources ${index} id)
    math(EXPR index "${index} + 1")
    list(GET resources ${index} file)
    math(EXPR index "${index} + 1")
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND files "${file}")
    list(APPEND defines "-DTYPE_${number}=${type}" "-DID_${number}=${id}" "-DFILE_${number}=${file}")
    math(EXPR number "${number} + 1")
  endwhile()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DCOUNT=${number} ${defines} -P ${OS2_EMBED_SCRIPT}
    DEPENDS ${files} ${OS2_EMBED_SCRIPT}
    COMMENT "Embedding resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
