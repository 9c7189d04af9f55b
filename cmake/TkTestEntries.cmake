# cmake -P TkTestEntries.cmake, run after a test program is linked (tk_add_test): asks the
# program for its tests (--gtest_list_tests) and writes the ctest entries for them.
#
# The tests of one suite run in one process, a single entry named "<suite>.*": a sanitized
# process costs a large part of a second just to start and to exit, more than most tests take.
# The suites named in SPLIT_SUITES (long tests: whole-program runs, fuzz shards) keep an entry
# per test, so that no entry runs for long and parallel runs stay busy to the end; so does a
# suite of a single test (its entry keeps the test's name). A disabled test is an entry of its
# own, marked disabled, as ctest lists it among the tests that did not run.
#
# Inputs (-D): TEST_EXECUTABLE, TEST_WORKING_DIR, LIST_TIMEOUT, CTEST_FILE (written),
# PROPERTIES_FILE (the entries' properties, as the text of a set_tests_properties call),
# SPLIT_SUITES (suite names, separated by commas; "*": every suite of the program).
cmake_minimum_required(VERSION 3.16)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${LIST_TIMEOUT}
  OUTPUT_VARIABLE _out
  ERROR_VARIABLE _err
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${_rc}):\n${_out}${_err}")
endif()
file(READ "${PROPERTIES_FILE}" _props)
string(REPLACE "," ";" _split "${SPLIT_SUITES}")

# Names are identifiers with '/' and digits (suites and tests made from parameters); what
# follows '#' on a line (a parameter's printed value) is dropped before the lines are split,
# since it may hold any character.
string(REGEX REPLACE "[ \t]*#[^\n]*" "" _out "${_out}")
string(REPLACE "\n" ";" _lines "${_out}")

set(_suites)
set(_suite)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([A-Za-z0-9_/]+)\\.$")
    set(_suite "${CMAKE_MATCH_1}")
    list(APPEND _suites "${_suite}")
    set(_tests_${_suite})
  elseif(_line MATCHES "^  +([A-Za-z0-9_/]+)$" AND _suite)
    list(APPEND "_tests_${_suite}" "${CMAKE_MATCH_1}")
  elseif(NOT _line STREQUAL "")
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests: cannot read the line '${_line}'")
  endif()
endforeach()

if(_split STREQUAL "*")
  set(_split ${_suites})
endif()
foreach(_s IN LISTS _split)
  if(NOT _s IN_LIST _suites)
    message(FATAL_ERROR "${TEST_EXECUTABLE} has no test suite ${_s} (SPLIT_SUITES of its tk_add_test)")
  endif()
endforeach()

set(_script "")
macro(_entry name filter)
  string(APPEND _script "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==] ${ARGN})\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==] ${_props})\n")
endmacro()

set(_count 0)
foreach(_suite IN LISTS _suites)
  set(_enabled)
  foreach(_test IN LISTS _tests_${_suite})
    math(EXPR _count "${_count} + 1")
    if(_suite MATCHES "^DISABLED_" OR _test MATCHES "^DISABLED_")
      string(REGEX REPLACE "^DISABLED_" "" _shown_suite "${_suite}")
      string(REGEX REPLACE "^DISABLED_" "" _shown_test "${_test}")
      _entry("${_shown_suite}.${_shown_test}" "${_suite}.${_test}" --gtest_also_run_disabled_tests)
      string(APPEND _script "set_tests_properties([==[${_shown_suite}.${_shown_test}]==] PROPERTIES DISABLED TRUE)\n")
    else()
      list(APPEND _enabled "${_test}")
    endif()
  endforeach()
  list(LENGTH _enabled _n)
  if(_n EQUAL 0)
    continue()
  endif()
  if(_n EQUAL 1 OR _suite IN_LIST _split)
    foreach(_test IN LISTS _enabled)
      _entry("${_suite}.${_test}" "${_suite}.${_test}")
    endforeach()
  else()
    _entry("${_suite}.*" "${_suite}.*")
  endif()
endforeach()
if(_count EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test")
endif()

file(WRITE "${CTEST_FILE}" "${_script}")
