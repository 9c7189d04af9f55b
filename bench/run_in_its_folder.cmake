# cmake -DPROGRAM=<benchmark program> -DSOURCE=<source folder> -DBUILD=<build tree>
#       -DTIMEOUT=<seconds> -P run_in_its_folder.cmake
# Runs a benchmark program in the folder it is started in and fails when the program fails or
# when it made anything in the source folder: a file or folder there that was not there before
# the run (the build tree and the git folder left out, which the tests and git write in) fails
# the run with the list of them. Only new names count, so that a file edited while it runs does
# not fail it.
set(list_source [=[find "$1" \( -path "$2" -o -path "$1/.git" \) -prune -o -print | LC_ALL=C sort]=])
set(before "${CMAKE_CURRENT_BINARY_DIR}/.source-before")
set(after "${CMAKE_CURRENT_BINARY_DIR}/.source-after")
execute_process(COMMAND sh -c "${list_source}" sh "${SOURCE}" "${BUILD}" OUTPUT_FILE "${before}"
                RESULT_VARIABLE listed)
execute_process(COMMAND "${PROGRAM}" TIMEOUT "${TIMEOUT}" RESULT_VARIABLE status)
execute_process(COMMAND sh -c "${list_source}" sh "${SOURCE}" "${BUILD}" OUTPUT_FILE "${after}"
                RESULT_VARIABLE listedAgain)
execute_process(COMMAND sh -c [=[LC_ALL=C comm -13 "$1" "$2"]=] sh "${before}" "${after}"
                OUTPUT_VARIABLE made RESULT_VARIABLE compared)
if(NOT listed EQUAL 0 OR NOT listedAgain EQUAL 0 OR NOT compared EQUAL 0)
  message(FATAL_ERROR "cannot list the source folder ${SOURCE} before and after ${PROGRAM}")
endif()
if(NOT made STREQUAL "")
  # the first 20 of them
  string(STRIP "${made}" made)
  string(REPLACE "\n" ";" made "${made}")
  list(LENGTH made count)
  list(SUBLIST made 0 20 shown)
  list(JOIN shown "\n" shown)
  message(FATAL_ERROR "${PROGRAM} wrote outside its folder: it made ${count} files and folders in the source folder:\n${shown}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${status}")
endif()
