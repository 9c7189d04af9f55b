# Tests of the command-line archive tools (label tools). Included from
# tools/CMakeLists.txt so that the programs are known here.
tk_add_test(tools_tolvek_test LABEL tools
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tolvek_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tool_runner.cpp)
if(TARGET tools_tolvek_test)
  add_dependencies(tools_tolvek_test tolvek)
endif()

if(TARGET kelbin2 AND TARGET dravik)
  tk_add_test(tools_kelbin2_test LABEL tools
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kelbin2_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tool_runner.cpp
            ${CMAKE_CURRENT_LIST_DIR}/image_fixtures.cpp ${CMAKE_CURRENT_LIST_DIR}/engine_reader.cpp
    LIBS tk_sprdata tk_codecs tk_support PNG::PNG)
  tk_add_test(tools_dravik_test LABEL tools
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dravik_test.cpp ${CMAKE_CURRENT_LIST_DIR}/roundtrip_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tool_runner.cpp ${CMAKE_CURRENT_LIST_DIR}/image_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/engine_reader.cpp
    LIBS tk_sprdata tk_codecs tk_support PNG::PNG)
  if(TARGET tools_kelbin2_test)
    add_dependencies(tools_kelbin2_test kelbin2)
    add_dependencies(tools_dravik_test kelbin2 dravik)
  endif()
endif()

# The engine's sound archive loader reads tolvek's archives.
if(TARGET tk_sfx)
  tk_add_test(tools_tolvek_engine_test LABEL tools
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tolvek_engine_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tool_runner.cpp
    LIBS tk_sfx tk_support)
  if(TARGET tools_tolvek_engine_test)
    add_dependencies(tools_tolvek_engine_test tolvek)
  endif()
endif()
