# cmake -DPROGRAM=<benchmark program> -DSOURCE=<source folder> -DBUILD=<build tree>
#       -DTIMEOUT=<seconds> -P run_in_its_folder.cmake
# Runs a benchmark program in the folder it is started in and fails when the program fails or
# when it wrote in the source folder: a file or folder there made or changed while it ran (the
# build tree and the git folder are left out, which the tests and git write in) fails the run
# with the list of them.
set(started "${CMAKE_CURRENT_BINARY_DIR}/.run-started")
file(TOUCH "${started}")
execute_process(COMMAND "${PROGRAM}" TIMEOUT "${TIMEOUT}" RESULT_VARIABLE status)
execute_process(COMMAND find "${SOURCE}" "(" -path "${BUILD}" -o -path "${SOURCE}/.git" ")" -prune
                        -o -newer "${started}" -print
                RESULT_VARIABLE found OUTPUT_VARIABLE written ERROR_VARIABLE why)
if(NOT found EQUAL 0)
  message(FATAL_ERROR "cannot look for what ${PROGRAM} wrote in ${SOURCE}: ${why}")
endif()
if(NOT written STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} wrote outside its folder, in the source folder:\n${written}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${status}")
endif()
