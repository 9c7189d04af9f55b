# Engine support library: platform layer, log and rings, streams, TXTPARSE, slot array,
# hash table and utilities. Depends on nothing above it, so the archive tools link it alone.
add_library(tk_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/txtparse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slotarray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hashtable.cpp
)
target_include_directories(tk_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tk_support PUBLIC PkgConfig::SDL PkgConfig::MINIZIP ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})

set(_tk_support_tests ${PROJECT_SOURCE_DIR}/tests/support)
tk_add_test(support_tests LABEL support
  SOURCES
    ${_tk_support_tests}/util_test.cpp
    ${_tk_support_tests}/platform_test.cpp
    ${_tk_support_tests}/log_test.cpp
    ${_tk_support_tests}/stream_test.cpp
    ${_tk_support_tests}/txtparse_test.cpp
    ${_tk_support_tests}/slotarray_test.cpp
    ${_tk_support_tests}/hashtable_test.cpp
    ${_tk_support_tests}/fuzz_test.cpp
  LIBS tk_support)

tk_add_bench(support_txtparse_bench SOURCES ${PROJECT_SOURCE_DIR}/bench/support_txtparse.cpp LIBS tk_support)
tk_add_bench(support_slotarray_bench SOURCES ${PROJECT_SOURCE_DIR}/bench/support_slotarray.cpp LIBS tk_support)
