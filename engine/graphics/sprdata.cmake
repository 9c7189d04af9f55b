# Sprite decoders and encoders over byte spans: no SDL, no support library, so the
# tools and the editors link exactly the engine's decoding.
add_library(tk_codecs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/codecs.cpp)
target_link_libraries(tk_codecs PUBLIC PNG::PNG ZLIB::ZLIB)

tk_add_test(sprdata_codecs_test LABEL graphics
  SOURCES ${PROJECT_SOURCE_DIR}/tests/graphics/sprdata_codecs_test.cpp
  LIBS tk_codecs)

# Sprite archive reader, palettes and palette effects, sprite objects and the layered draw
# list, draw parameters, the decompression pool.
add_library(tk_sprdata STATIC
  ${CMAKE_CURRENT_LIST_DIR}/palette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drawparams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decomppool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprarchive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pngglue.cpp)
target_link_libraries(tk_sprdata PUBLIC tk_codecs tk_support PkgConfig::SDL PNG::PNG)

set(_tk_sprdata_tests ${PROJECT_SOURCE_DIR}/tests/graphics)
tk_add_test(sprdata_tests LABEL graphics
  SOURCES
    ${_tk_sprdata_tests}/sprdata_archive_test.cpp
    ${_tk_sprdata_tests}/sprdata_pool_test.cpp
    ${_tk_sprdata_tests}/sprdata_palette_test.cpp
    ${_tk_sprdata_tests}/sprdata_drawparams_test.cpp
    ${_tk_sprdata_tests}/sprdata_sprite_test.cpp
    ${_tk_sprdata_tests}/sprdata_fuzz_test.cpp
    ${_tk_sprdata_tests}/sprdata_png_test.cpp
  LIBS tk_sprdata)
if(TARGET sprdata_tests)
  # fixtures are written as aggregates that leave trailing members at their defaults
  target_compile_options(sprdata_tests PRIVATE -Wno-missing-field-initializers)
endif()

tk_add_bench(graphics_sprdata_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/graphics_sprdata_bench.cpp
  LIBS tk_sprdata)
