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
