# Engine runtime (tk_runtime): start-up and shutdown, command line,
# configuration, timer, input, frame loop and game flow; and the program tarko.
add_library(tk_runtime STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cmdline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frameloop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gameflow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standins.cpp)
target_link_libraries(tk_runtime PUBLIC
  tk_music tk_sfx tk_render tk_sprdata tk_support
  PkgConfig::SDL PkgConfig::SDL_TTF)

# The program and its tests need every library above; they are declared once
# the whole tree is read, and only when those libraries exist.
function(_tk_shell_programs)
  foreach(dep tk_music tk_sfx tk_render tk_sprdata tk_support)
    if(NOT TARGET ${dep})
      message(STATUS "tarko waits for ${dep}")
      return()
    endif()
  endforeach()
  add_executable(tarko ${PROJECT_SOURCE_DIR}/engine/runtime/main.cpp)
  target_link_libraries(tarko PRIVATE tk_runtime)
  # The runnable game folder (data and music plug-ins) comes with the program.
  if(TARGET tk_game_folder)
    add_dependencies(tarko tk_game_folder)
  endif()

  set(t ${PROJECT_SOURCE_DIR}/tests/runtime)
  tk_add_test(runtime_shell_tests LABEL runtime
    SOURCES ${t}/cmdline_test.cpp ${t}/timer_test.cpp ${t}/input_test.cpp ${t}/config_test.cpp
            ${t}/gameflow_test.cpp ${t}/frameloop_test.cpp ${t}/startup_test.cpp
    LIBS tk_runtime PNG::PNG)
  # The frame-loop tests play music through the sine-tone test plug-in.
  if(TARGET runtime_shell_tests AND TARGET music_sine)
    add_dependencies(runtime_shell_tests music_sine)
  endif()
  tk_add_test(runtime_tarko_run_tests LABEL e2e
    SOURCES ${t}/tarko_run_test.cpp)
  if(TARGET runtime_tarko_run_tests)
    # Runs with music load the WAV plug-in from the game folder.
    add_dependencies(runtime_tarko_run_tests tarko sonrel)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _tk_shell_programs)
