# Sound effects (tk_sfx): PCM conversion and resampling, mixer set-up, channel
# slots and sound sets, sound archive and WAV loading.
add_library(tk_sfx STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pcm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sndload.cpp
)
target_include_directories(tk_sfx PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tk_sfx PUBLIC tk_support PkgConfig::SDL PkgConfig::SDL_MIXER tk_libresample)

set(_tk_sfx_tests ${PROJECT_SOURCE_DIR}/tests/audio)
tk_add_test(audio_sfx_pcm_test LABEL audio
  SOURCES ${_tk_sfx_tests}/sfx_pcm_test.cpp
  LIBS tk_sfx)
tk_add_test(audio_sfx_sndload_test LABEL audio
  SOURCES ${_tk_sfx_tests}/sfx_sndload_test.cpp
  LIBS tk_sfx)
if(TARGET audio_sfx_sndload_test)
  # One case loads an archive written by the project's sound archive builder.
  add_dependencies(audio_sfx_sndload_test tolvek)
endif()
tk_add_test(audio_sfx_sound_test LABEL audio
  SOURCES ${_tk_sfx_tests}/sfx_sound_test.cpp
  LIBS tk_sfx)

tk_add_bench(audio_sfx_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/audio_sfx_bench.cpp
  LIBS tk_sfx)
