# Sprite decoders and encoders over byte spans: no SDL, no support library, so the
# tools and the editors link exactly the engine's decoding.
add_library(tk_codecs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/codecs.cpp)
target_link_libraries(tk_codecs PUBLIC PNG::PNG ZLIB::ZLIB)

tk_add_test(sprdata_codecs_test LABEL graphics
  SOURCES ${PROJECT_SOURCE_DIR}/tests/graphics/sprdata_codecs_test.cpp
  LIBS tk_codecs)
