# Tests of the animation editor's data layer (label animedit). Included from
# animedit/CMakeLists.txt; the archive tests run the kelbin2 program built beside them.
set(_ae ${PROJECT_SOURCE_DIR}/tests/animedit)

tk_add_test(animedit_base_test LABEL animedit
  SOURCES ${_ae}/main_env.cpp ${_ae}/base_test.cpp ${_ae}/textgroups_test.cpp ${_ae}/timer_test.cpp
  LIBS tovrin_base)

tk_add_test(animedit_data_test LABEL animedit
  SOURCES ${_ae}/main_env.cpp ${_ae}/fixtures.cpp ${_ae}/palette_test.cpp ${_ae}/codecs_test.cpp
          ${_ae}/archive_test.cpp ${_ae}/anim_test.cpp ${_ae}/font_test.cpp ${_ae}/fuzz_test.cpp
          ${PROJECT_SOURCE_DIR}/tests/tools/tool_runner.cpp ${PROJECT_SOURCE_DIR}/tests/tools/image_fixtures.cpp
  LIBS tovrin_data tk_codecs PNG::PNG)
add_dependencies(animedit_data_test kelbin2)

tk_add_test(animedit_render_test LABEL animedit
  SOURCES ${_ae}/main_env.cpp ${_ae}/render_util.cpp ${_ae}/render_test.cpp ${_ae}/blit_property_test.cpp
          ${_ae}/text_player_test.cpp ${_ae}/fixtures.cpp
          ${PROJECT_SOURCE_DIR}/tests/tools/image_fixtures.cpp ${PROJECT_SOURCE_DIR}/tests/tools/tool_runner.cpp
  LIBS tovrin_gfx PNG::PNG)

tk_add_test(animedit_editor_test LABEL animedit
  SOURCES ${_ae}/main_env.cpp ${_ae}/fixtures.cpp ${_ae}/render_util.cpp ${_ae}/editor_test.cpp
          ${PROJECT_SOURCE_DIR}/tests/tools/image_fixtures.cpp ${PROJECT_SOURCE_DIR}/tests/tools/tool_runner.cpp
  LIBS tovrin_app PNG::PNG)

# tovrin itself under an input script, for the whole-program run (test-only program).
if(TK_TESTS)
  add_executable(tovrin_scripted ${_ae}/scripted_main.cpp)
  target_link_libraries(tovrin_scripted PRIVATE tovrin_app)
endif()
tk_add_test(animedit_run_test LABEL animedit
  SOURCES ${_ae}/main_env.cpp ${_ae}/fixtures.cpp ${_ae}/tovrin_run_test.cpp ${_ae}/xcapture.cpp
          ${PROJECT_SOURCE_DIR}/tests/tools/tool_runner.cpp ${PROJECT_SOURCE_DIR}/tests/tools/image_fixtures.cpp
  LIBS tovrin_data PNG::PNG X11)
if(TK_TESTS)
  add_dependencies(animedit_run_test tovrin tovrin_scripted tk_game_folder)
endif()
