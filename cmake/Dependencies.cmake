# Every dependency comes from Debian's packages. LuaJIT is the only Lua in
# the process: tolua++ is linked as a static archive and lua-cjson as its
# shared module (Debian's archive is not position-independent; the module
# names no Lua library), so their Lua calls resolve to LuaJIT, and PUC Lua's
# include path is never added.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLES2 REQUIRED IMPORTED_TARGET glesv2)
# json-c reads the JSON answers of the update endpoints.
pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(PNG REQUIRED)
find_package(CURL REQUIRED)
find_package(Threads REQUIRED)

find_library(TOLUA_LIBRARY NAMES libtolua++5.1.a PATHS /usr/lib /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} REQUIRED)
find_library(CJSON_LIBRARY NAMES liblua5.1-cjson.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} REQUIRED)
find_path(TOLUA_INCLUDE_DIR tolua++.h REQUIRED)

add_library(deps_lua INTERFACE)
# LuaJIT's headers come first so tolua++.h picks up LuaJIT's lua.h.
target_include_directories(deps_lua INTERFACE ${LUAJIT_INCLUDE_DIRS} ${TOLUA_INCLUDE_DIR})
target_link_libraries(deps_lua INTERFACE ${TOLUA_LIBRARY} ${CJSON_LIBRARY} PkgConfig::LUAJIT)

# Text: FreeType rasterises glyphs, libxml2 reads the language files.
find_package(Freetype REQUIRED)
find_package(LibXml2 REQUIRED)

# The fonts come from Debian's packages: each file is found through its
# package's file list, and its folder is recorded for the engine and the tests.
function(game_find_font_file package file out_dir)
  execute_process(COMMAND dpkg -L ${package} OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_QUIET)
  set(found "")
  if(status EQUAL 0)
    string(REPLACE "\n" ";" paths "${listing}")
    foreach(path ${paths})
      get_filename_component(name "${path}" NAME)
      if(name STREQUAL file AND EXISTS "${path}")
        set(found "${path}")
        break()
      endif()
    endforeach()
  endif()
  if(NOT found)
    message(FATAL_ERROR "font ${file} not found: install the Debian package ${package}")
  endif()
  get_filename_component(dir "${found}" DIRECTORY)
  set(${out_dir} "${dir}" PARENT_SCOPE)
endfunction()
game_find_font_file(fonts-dejavu-core DejaVuSans.ttf GAME_LATIN_FONT_DIR)
game_find_font_file(fonts-wqy-microhei wqy-microhei.ttc GAME_CJK_FONT_DIR)
set(GAME_FONT_DIRS "${GAME_LATIN_FONT_DIR}:${GAME_CJK_FONT_DIR}")
