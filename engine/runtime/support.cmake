# Engine support library: platform layer, log and rings, streams, TXTPARSE, slot array,
# hash table and utilities. Depends on nothing above it, so the archive tools link it alone.
add_library(tk_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/txtparse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slotarray.cpp
)
target_include_directories(tk_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tk_support PUBLIC PkgConfig::SDL PkgConfig::MINIZIP ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})

set(_tk_support_tests ${PROJECT_SOURCE_DIR}/tests/support)
tk_add_test(support_tests LABEL support
  SOURCES
    ${_tk_support_tests}/util_test.cpp
  LIBS tk_support)
