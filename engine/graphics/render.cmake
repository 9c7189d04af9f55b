# Video mode and render backends, software primitives and sprite rasteriser, animations and
# collision boxes (tk_render).
if(TARGET tk_sprdata AND TARGET tk_support)
  add_library(tk_render STATIC
    ${CMAKE_CURRENT_LIST_DIR}/video.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prims.cpp
    ${CMAKE_CURRENT_LIST_DIR}/softrender.cpp
    ${CMAKE_CURRENT_LIST_DIR}/anim.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clsn.cpp)
  target_include_directories(tk_render PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tk_render PUBLIC tk_sprdata tk_support PkgConfig::SDL PkgConfig::GLEW)

  set(_tk_render_tests ${PROJECT_SOURCE_DIR}/tests/graphics)
  tk_add_test(render_tests LABEL graphics
    SOURCES
      ${_tk_render_tests}/render_testutil.cpp
      ${_tk_render_tests}/render_clsn_test.cpp
      ${_tk_render_tests}/render_anim_test.cpp
      ${_tk_render_tests}/render_prims_test.cpp
      ${_tk_render_tests}/render_raster_test.cpp
      ${_tk_render_tests}/render_golden_test.cpp
    LIBS tk_render PNG::PNG)

  # Render mode 1 needs an X display with OpenGL: its own program, so that the headless
  # tests keep the dummy video driver.
  # The OpenGL driver is unloaded before the leak check runs, so what it keeps for
  # the process cannot be told apart from our own: no leak check for this one.
  tk_add_test(render_screen_tests LABEL graphics
    SOURCES ${_tk_render_tests}/render_screen_test.cpp
    LIBS tk_render
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

  tk_add_bench(graphics_render_bench
    SOURCES ${PROJECT_SOURCE_DIR}/bench/graphics_render_blit.cpp
    LIBS tk_render)
endif()
