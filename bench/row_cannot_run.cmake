# cmake -DPROGRAM=<benchmark program> -DWORK=<folder> -DBLOCK=<name> -DROW=<benchmark> -P row_cannot_run.cmake
# Runs a benchmark program in a fresh folder where a file takes the name of the folder its row
# writes its inputs in, so that the row cannot run: the program must exit non-zero and say which
# row could not run and why.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/${BLOCK}" "a file where the benchmark's folder would go\n")
execute_process(COMMAND "${PROGRAM}" WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited 0 although its row could not run:\n${out}${err}")
endif()
if(NOT err MATCHES "could not run ${ROW}[^\n]*: cannot make the folder [^\n]*/${BLOCK}")
  message(FATAL_ERROR "${PROGRAM} did not say that ${ROW} could not run, nor why (exit ${status}):\n${out}${err}")
endif()
