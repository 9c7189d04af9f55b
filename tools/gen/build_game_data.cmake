# Builds the generated part of the game folder:
#   cmake -DGAMEGEN=... -DKELBIN2=... -DTOLVEK=... -DWORK=<folder> -DGAME=<game folder>
#         -DTTF=<TrueType file> -DSTAMP=<file> -P build_game_data.cmake
# gamegen draws the pictures and fonts and synthesises the sounds into WORK; kelbin2 and
# tolvek build the archives there; the results are copied into GAME/data, GAME/font and
# GAME/stages (the stages' definitions and sprites) and GAME/sound (the music), and the default
# characters into GAME/chars/basic (also zipped, GAME/chars/basic.zip) and GAME/chars/second.
foreach(v GAMEGEN KELBIN2 TOLVEK WORK GAME TTF STAMP)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "build_game_data: ${v} is not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "build_game_data: ${ARGN} failed (${rc}):\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
run(${GAMEGEN} ${WORK})
foreach(set system fight fightfx intro stage0 stage1)
  file(REMOVE ${WORK}/${set}.sff)
  run(${KELBIN2} -q ${set}-sff.def)
  if(NOT EXISTS ${WORK}/${set}.sff)
    message(FATAL_ERROR "build_game_data: kelbin2 made no ${set}.sff")
  endif()
  if(set MATCHES "^stage[0-9]+$")
    file(COPY ${WORK}/${set}.sff DESTINATION ${GAME}/stages)
  else()
    file(COPY ${WORK}/${set}.sff DESTINATION ${GAME}/data)
  endif()
endforeach()
file(COPY ${WORK}/stages/stage0.def ${WORK}/stages/stage1.def DESTINATION ${GAME}/stages)
file(REMOVE_RECURSE ${GAME}/sound)
file(COPY ${WORK}/sound/ DESTINATION ${GAME}/sound)
foreach(set system fight common intro)
  execute_process(COMMAND ${TOLVEK} WORKING_DIRECTORY ${WORK} INPUT_FILE ${WORK}/${set}-snd.txt
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/${set}.snd)
    message(FATAL_ERROR "build_game_data: tolvek made no ${set}.snd (${rc}):\n${out}")
  endif()
  file(COPY ${WORK}/${set}.snd DESTINATION ${GAME}/data)
endforeach()
# The default characters: their archives built in their own folders, then their files copied
# into the game folder; the first is also packed into a zip beside them.
foreach(name basic second)
  set(CHAR ${WORK}/chars/${name})
  execute_process(COMMAND ${KELBIN2} -q ${name}-sff.def WORKING_DIRECTORY ${CHAR} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${CHAR}/${name}.sff)
    message(FATAL_ERROR "build_game_data: kelbin2 made no ${name}.sff (${rc}):\n${out}")
  endif()
  execute_process(COMMAND ${TOLVEK} WORKING_DIRECTORY ${CHAR} INPUT_FILE ${CHAR}/${name}-snd.txt
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${CHAR}/${name}.snd)
    message(FATAL_ERROR "build_game_data: tolvek made no ${name}.snd (${rc}):\n${out}")
  endif()
  file(GLOB _char_files RELATIVE ${CHAR} ${CHAR}/*.def ${CHAR}/*.cns ${CHAR}/*.cmd ${CHAR}/*.air
       ${CHAR}/*.sff ${CHAR}/*.snd ${CHAR}/*.act)
  list(REMOVE_ITEM _char_files ${name}-sff.def)
  file(REMOVE_RECURSE ${GAME}/chars/${name})
  file(MAKE_DIRECTORY ${GAME}/chars/${name})
  foreach(f ${_char_files})
    file(COPY ${CHAR}/${f} DESTINATION ${GAME}/chars/${name})
  endforeach()
  if(name STREQUAL "basic")
    file(REMOVE ${GAME}/chars/basic.zip)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${GAME}/chars/basic.zip --format=zip ${_char_files}
                    WORKING_DIRECTORY ${CHAR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "build_game_data: cannot pack basic.zip (${rc}):\n${out}")
    endif()
  endif()
endforeach()
file(COPY ${WORK}/common.cns DESTINATION ${GAME}/data)
file(MAKE_DIRECTORY ${GAME}/font)
file(COPY ${WORK}/font/ DESTINATION ${GAME}/font)
if(NOT EXISTS ${TTF})
  message(FATAL_ERROR "build_game_data: no TrueType file ${TTF} (package fonts-dejavu-core)")
endif()
file(COPY ${TTF} DESTINATION ${GAME}/font)
file(TOUCH ${STAMP})
