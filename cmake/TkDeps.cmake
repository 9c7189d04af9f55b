# Every outside library of the kit, found once here.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)

pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
pkg_check_modules(SDL_MIXER REQUIRED IMPORTED_TARGET SDL_mixer)
pkg_check_modules(SDL_TTF REQUIRED IMPORTED_TARGET SDL_ttf)
pkg_check_modules(SDL_GFX REQUIRED IMPORTED_TARGET SDL_gfx)
pkg_check_modules(SDL_IMAGE REQUIRED IMPORTED_TARGET SDL_image)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)
pkg_check_modules(LUA52 REQUIRED IMPORTED_TARGET lua5.2)
pkg_check_modules(GLEW REQUIRED IMPORTED_TARGET glew)
pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)
pkg_check_modules(GL REQUIRED IMPORTED_TARGET gl)
# The borderless full-screen window of render mode 2 (SDL 1.2's window is an X11 window).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(UCHARDET REQUIRED IMPORTED_TARGET uchardet)
pkg_check_modules(LIBMD REQUIRED IMPORTED_TARGET libmd)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)

# libresample's pkg-config file lacks the library itself.
find_path(RESAMPLE_INCLUDE_DIR libresample.h REQUIRED)
find_library(RESAMPLE_LIBRARY resample REQUIRED)
add_library(tk_libresample INTERFACE)
target_include_directories(tk_libresample INTERFACE ${RESAMPLE_INCLUDE_DIR})
target_link_libraries(tk_libresample INTERFACE ${RESAMPLE_LIBRARY})

# Allegro 4 ships allegro-config and a pkg-config file.
pkg_check_modules(ALLEGRO REQUIRED IMPORTED_TARGET allegro)

# luabind (built for Lua 5.2 on Debian) and Boost headers.
find_path(LUABIND_INCLUDE_DIR luabind/luabind.hpp REQUIRED)
find_library(LUABIND_LIBRARY NAMES luabind REQUIRED)
add_library(tk_luabind INTERFACE)
target_include_directories(tk_luabind INTERFACE ${LUABIND_INCLUDE_DIR})
# Debian builds the library with its C++11 interface (unique_ptr, moves). Its headers include
# <boost/bind.hpp> and use the placeholders that header puts in the global namespace, which Boost
# keeps when asked (BOOST_BIND_GLOBAL_PLACEHOLDERS) and otherwise announces as deprecated at every
# include.
target_compile_definitions(tk_luabind INTERFACE LUABIND_USE_CXX11 BOOST_BIND_GLOBAL_PLACEHOLDERS)
# The library's object record asks for 16-byte alignment, and Lua 5.2 places
# its userdata on 8 bytes; its members are read with plain 8-byte loads, so the
# sanitizer's alignment check is left out where the library's headers are used.
if(TK_SANITIZE)
  target_compile_options(tk_luabind INTERFACE -fno-sanitize=alignment)
endif()
target_link_libraries(tk_luabind INTERFACE ${LUABIND_LIBRARY} PkgConfig::LUA52)

find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Xml OpenGL Test)

# GoogleTest: the tests, and the benchmarks that run on the tests' player harness.
if(TK_TESTS OR TK_BENCH)
  find_package(GTest REQUIRED)
endif()
if(TK_BENCH)
  find_package(benchmark REQUIRED)
  # LZ4: the peer of the sprite decoders' benchmarks.
  pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
endif()
