# tk_add_test(<name> LABEL <label> SOURCES <files...> LIBS <libs...> [ENVIRONMENT <VAR=value>])
# One GoogleTest program; every test in it carries the subsystem label.
# Tests run from their own folder under the build tree (tests write files).
function(tk_add_test name)
  if(NOT TK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "LABEL;TIMEOUT;ENVIRONMENT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "tk_add_test(${name}): LABEL is required")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             TK_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set(workdir ${CMAKE_BINARY_DIR}/testwork/${name})
  file(MAKE_DIRECTORY ${workdir})
  set(_env)
  if(T_ENVIRONMENT)
    set(_env ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${workdir}
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ${_env})
endfunction()

# tk_add_bench(<name> SOURCES <files...> LIBS <libs...>)
# A Google Benchmark program; each pairs a measured path with a baseline.
function(tk_add_bench name)
  if(NOT TK_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
