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
