# Background music (tk_music): the plug-in interface (bgm_plugin.h), the music
# host and its worker thread, and the built-in subsystems "sdlmix" and "mpg123"
# (libmpg123 is loaded at run time, not linked).
add_library(tk_music STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bgm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bgmthread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bgm_sdlmix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bgm_mpg123.cpp
)
target_include_directories(tk_music PUBLIC ${PROJECT_SOURCE_DIR})
# Only mpg123.h's types and constants are used; the library is opened by name.
target_link_libraries(tk_music PUBLIC tk_sfx tk_support PkgConfig::SDL PkgConfig::SDL_MIXER
  Threads::Threads)
target_include_directories(tk_music PRIVATE
  $<TARGET_PROPERTY:PkgConfig::MPG123,INTERFACE_INCLUDE_DIRECTORIES>)

set(_tk_music_tests ${PROJECT_SOURCE_DIR}/tests/audio)
if(TK_TESTS AND EXISTS ${_tk_music_tests}/music_sine_plugin.cpp)
  # A sine-tone decoder behind the plug-in interface, loaded by the tests
  # through the [Music] group like any plug-in library.
  add_library(music_sine MODULE ${_tk_music_tests}/music_sine_plugin.cpp)
  target_include_directories(music_sine PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(music_sine PROPERTIES CXX_VISIBILITY_PRESET hidden)
endif()

foreach(_n sonrel host worker builtin)
  if(EXISTS ${_tk_music_tests}/music_${_n}_test.cpp)
    tk_add_test(audio_music_${_n}_test LABEL audio
      SOURCES ${_tk_music_tests}/music_${_n}_test.cpp
      LIBS tk_music)
    if(TARGET audio_music_${_n}_test)
      add_dependencies(audio_music_${_n}_test sonrel)
      if(TARGET music_sine)
        add_dependencies(audio_music_${_n}_test music_sine)
      endif()
    endif()
  endif()
endforeach()
if(TARGET audio_music_host_test)
  # The start-up failure of the worker thread is made by the test's own
  # pthread_create, chosen at link time.
  target_link_options(audio_music_host_test PRIVATE -Wl,--wrap=pthread_create)
endif()
if(TARGET audio_music_builtin_test)
  # The missing libmpg123 is made by the test's own library loader.
  target_link_options(audio_music_builtin_test PRIVATE -Wl,--wrap=_Z20Platform_LoadLibraryPKc)
endif()

if(EXISTS ${PROJECT_SOURCE_DIR}/bench/audio_music_sonrel.cpp)
  tk_add_bench(audio_music_bench
    SOURCES ${PROJECT_SOURCE_DIR}/bench/audio_music_sonrel.cpp
    LIBS tk_music)
endif()
if(TARGET audio_music_bench)
  add_dependencies(audio_music_bench sonrel)
  target_compile_definitions(audio_music_bench PRIVATE TK_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
endif()
