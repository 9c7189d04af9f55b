# Tests of the command-line archive tools (label tools). Included from
# tools/CMakeLists.txt so that the programs are known here.
tk_add_test(tools_tolvek_test LABEL tools
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tolvek_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tool_runner.cpp)
if(TARGET tools_tolvek_test)
  add_dependencies(tools_tolvek_test tolvek)
endif()
