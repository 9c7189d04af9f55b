# The editor's compiled-in resources (editor/CMakeLists.txt includes this before its floors).
include(${CMAKE_CURRENT_LIST_DIR}/TkWriteIfChanged.cmake)

# pm3_resources(<name> OUT <var> PREFIX <prefix> COMMENT <what>
#               [DRAWN_BY <program> [ARGS <arg>...]] FILES <alias> <file> [<alias> <file>...])
# Compiles files into the resources of the library that adds the source named in <var>, each
# under ":<prefix>/<alias>" (rcc --name <name>). With DRAWN_BY the files are pictures that
# <program> draws at build time: it is run with ARGS and then the folder to draw into, and each
# <file> is a name in that folder; without it each <file> is a path. The source compiles apart
# from the library's batches: the files rcc writes all define the same internal names.
function(pm3_resources name)
  cmake_parse_arguments(R "" "OUT;PREFIX;COMMENT;DRAWN_BY" "ARGS;FILES" ${ARGN})
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/generated-${name})
  file(MAKE_DIRECTORY ${gen})
  set(qrc "<RCC>\n  <qresource prefix=\"${R_PREFIX}\">\n")
  set(paths)
  list(LENGTH R_FILES count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET R_FILES ${i} alias)
    list(GET R_FILES ${j} file)
    if(R_DRAWN_BY)
      set(file ${gen}/${file})
    endif()
    string(APPEND qrc "    <file alias=\"${alias}\">${file}</file>\n")
    list(APPEND paths ${file})
  endforeach()
  string(APPEND qrc "  </qresource>\n</RCC>\n")
  tk_write_if_changed(${gen}/${name}.qrc "${qrc}")
  if(R_DRAWN_BY)
    add_custom_command(
      OUTPUT ${paths}
      COMMAND ${R_DRAWN_BY} ${R_ARGS} ${gen}
      DEPENDS ${R_DRAWN_BY}
      COMMENT "${R_COMMENT}")
  endif()
  add_custom_command(
    OUTPUT ${gen}/qrc_${name}.cpp
    COMMAND Qt5::rcc --name ${name} --output ${gen}/qrc_${name}.cpp ${gen}/${name}.qrc
    DEPENDS ${gen}/${name}.qrc ${paths}
    COMMENT "${R_COMMENT}: resources")
  set_source_files_properties(${gen}/qrc_${name}.cpp PROPERTIES GENERATED ON SKIP_AUTOGEN ON
    SKIP_UNITY_BUILD_INCLUSION ON)
  set(${R_OUT} ${gen}/qrc_${name}.cpp PARENT_SCOPE)
endfunction()
