# Test programs and benchmarks link with lld when the compiler can use it: with the
# sanitizers and debug information their links are large, and lld needs about half the
# processor time of the default linker and a third of its wall time. Shipped programs keep the
# default linker (their link maps are read by scripts/check-layers).
include(CheckLinkerFlag)
include(${CMAKE_CURRENT_LIST_DIR}/TkWriteIfChanged.cmake)
check_linker_flag(CXX "-fuse-ld=lld" TK_HAVE_LLD)
function(tk_fast_link target)
  if(TK_HAVE_LLD)
    target_link_options(${target} PRIVATE -fuse-ld=lld)
  endif()
endfunction()

# Libraries, test programs and benchmarks compile their sources in batches (CMake's unity
# build): most of a file's compile time goes to the headers it shares with its neighbours (Qt,
# GoogleTest, the standard library) and to the templates they instantiate, which a batch parses
# and emits once. Names with internal linkage must therefore be unique within a target, and a
# file whose headers clash with another's (the engine's member "slots" and Qt's macro of that
# name) compiles apart (SKIP_UNITY_BUILD_INCLUSION). TK_UNITY=OFF compiles every file alone,
# which also shows a file that leans on its neighbour's includes.
option(TK_UNITY "Compile the sources of each library, test program and benchmark in batches" ON)
# tk_batch_sources(<target>...)
function(tk_batch_sources)
  if(NOT TK_UNITY)
    return()
  endif()
  foreach(_t ${ARGN})
    set_target_properties(${_t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    # A type of a batched file's anonymous namespace used in one of its classes is reported as
    # if it came from a header; in a batch every file is an included one.
    target_compile_options(${_t} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endforeach()
endfunction()

# tk_add_test(<name> LABEL <label> SOURCES <files...> [LIBS <libs...>]
#             [ENVIRONMENT <VAR=value>...] [DEPENDS <targets...>] [LINK_OPTIONS <options...>]
#             [COMPILE_OPTIONS <options...>] [TIMEOUT <seconds>] [SPLIT_SUITES <suites...>])
# The one way to register a test: a GoogleTest program whose every test carries the label.
# The program is named after its label (its name begins with the label's first word), and a
# missing source is a configure error. DEPENDS names the programs and plug-ins a test runs
# or loads (built first). Each test runs in its own fresh scratch folder under the program's
# working folder (tests/common/test_main.cpp), so parallel tests never share a file.
# The tests of a suite run in one process, one ctest entry "<suite>.*" (cmake/TkTestEntries.cmake
# lists them after the program is built); the suites named in SPLIT_SUITES (as GoogleTest names
# them, e.g. Shards/Fuzz; "*" for all of the program's) have an entry per test: suites of long
# tests, which in one process would make an entry of minutes that a parallel run waits for at
# its end. TIMEOUT is per entry.
function(tk_add_test name)
  if(NOT TK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "LABEL;TIMEOUT"
    "SOURCES;LIBS;ENVIRONMENT;DEPENDS;LINK_OPTIONS;COMPILE_OPTIONS;SPLIT_SUITES" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "tk_add_test(${name}): LABEL is required")
  endif()
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tk_add_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  string(REGEX REPLACE "-.*" "" _word "${T_LABEL}")
  if(NOT name MATCHES "^${_word}_")
    message(FATAL_ERROR "tk_add_test(${name}): the program's name must begin with ${_word}_ (label ${T_LABEL})")
  endif()
  foreach(_src ${T_SOURCES})
    get_filename_component(_abs "${_src}" ABSOLUTE)
    if(NOT EXISTS "${_abs}")
      message(FATAL_ERROR "tk_add_test(${name}): missing source ${_src}")
    endif()
  endforeach()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tk_test_main GTest::gtest GTest::gmock)
  tk_fast_link(${name})
  tk_batch_sources(${name})
  # A test program starts many times (once per suite, or per test): under the sanitizers a
  # position-independent program relocates megabytes of their metadata at each start.
  if(TK_SANITIZE)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  target_compile_definitions(${name} PRIVATE TK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             TK_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(T_LINK_OPTIONS)
    target_link_options(${name} PRIVATE ${T_LINK_OPTIONS})
  endif()
  if(T_COMPILE_OPTIONS)
    target_compile_options(${name} PRIVATE ${T_COMPILE_OPTIONS})
  endif()
  set(workdir ${CMAKE_BINARY_DIR}/testwork/${name})
  file(MAKE_DIRECTORY ${workdir})
  # The entries' properties, pasted into the generated set_tests_properties calls. A program
  # whose every test was skipped (GTEST_SKIP) exits with 77 (tests/common/test_main.cpp).
  set(_props "LABELS [==[${T_LABEL}]==] TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77")
  if(T_ENVIRONMENT)
    string(APPEND _props " ENVIRONMENT [==[${T_ENVIRONMENT}]==]")
  endif()
  set(_base ${CMAKE_CURRENT_BINARY_DIR}/${name}_entries)
  # The entries are made anew from a newer file.
  tk_write_if_changed(${_base}_properties.txt "${_props}")
  string(REPLACE ";" "," _split "${T_SPLIT_SUITES}")
  set(_script ${PROJECT_SOURCE_DIR}/cmake/TkTestEntries.cmake)
  add_custom_command(OUTPUT ${_base}.cmake
    COMMAND ${CMAKE_COMMAND}
            -D TEST_EXECUTABLE=$<TARGET_FILE:${name}>
            -D TEST_WORKING_DIR=${workdir}
            -D LIST_TIMEOUT=120
            -D CTEST_FILE=${_base}.cmake
            -D PROPERTIES_FILE=${_base}_properties.txt
            -D SPLIT_SUITES=${_split}
            -P ${_script}
    DEPENDS ${name} ${_script} ${_base}_properties.txt
    COMMENT "Listing the tests of ${name}"
    VERBATIM)
  add_custom_target(${name}_entries ALL DEPENDS ${_base}.cmake)
  tk_write_if_changed(${_base}_include.cmake
    "if(EXISTS [==[${_base}.cmake]==])\n"
    "  include([==[${_base}.cmake]==])\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_base}_include.cmake)
endfunction()

# tk_add_bench(<name> SOURCES <files...> LIBS <libs...> [DEPENDS <targets...>]
#              [DEFINITIONS <NAME=value...>])
# A Google Benchmark program; each pairs a measured path with a baseline. It runs its benchmarks
# through bench/bench_main.h (a run that cannot measure fails the program). With the tests, the
# test set runs it once in the short mode (label bench, in its own folder under the build tree),
# so that a row that cannot run, or a program that writes in the source folder, fails the test run.
function(tk_add_bench name)
  if(NOT TK_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS;DEPENDS;DEFINITIONS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} tk_benchtable benchmark::benchmark)
  tk_fast_link(${name})
  tk_batch_sources(${name})
  target_compile_definitions(${name} PRIVATE TK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             TK_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  if(B_DEPENDS)
    add_dependencies(${name} ${B_DEPENDS})
  endif()
  if(B_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${B_DEFINITIONS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(TK_TESTS)
    set(_work ${CMAKE_BINARY_DIR}/benchwork/${name})
    file(MAKE_DIRECTORY ${_work}/tmp)
    # run by bench/run_in_its_folder.cmake: a program that writes in the source folder fails
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DSOURCE=${PROJECT_SOURCE_DIR}
                     -DBUILD=${CMAKE_BINARY_DIR} -DTIMEOUT=590 -P ${PROJECT_SOURCE_DIR}/bench/run_in_its_folder.cmake
             WORKING_DIRECTORY ${_work})
    # No leak check at the end of a benchmark program (nor of the programs it starts): a
    # benchmark sets its scenes up once and leaves them to the end of the process, and the
    # OpenGL driver of the frame-rate rows keeps blocks no suppression can name; the tests
    # check for leaks.
    set_tests_properties(${name} PROPERTIES LABELS bench TIMEOUT 600
                         ENVIRONMENT "TK_BENCH_SHORT=1;TMPDIR=${_work}/tmp;ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()

# tk_shipped(<target>...)
# Marks programs and plug-ins that ship: each writes its link map beside it (<file>.map), which
# scripts/check-layers reads to prove that no shipped program pulls a stand-in.
function(tk_shipped)
  foreach(_t ${ARGN})
    target_link_options(${_t} PRIVATE "LINKER:-Map=$<TARGET_FILE:${_t}>.map")
  endforeach()
endfunction()
