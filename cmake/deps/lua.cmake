# The Lua host: LuaJIT (Lua 5.1 interface) with Debian's static tolua++ runtime, the host's
# sources under scripting/lua, and the bindings generated at build time from .pkg files.
# Never link liblua5.1: it would silently replace LuaJIT, and C++ frames unwound by a Lua
# error would then abort the process.
if(NOT TARGET PkgConfig::LUAJIT)
  pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
endif()
# LuaJIT from its static archive: a bound call asks the Lua C API for its arguments several
# times, and from the shared library each of those calls goes through an indirect jump of the
# procedure linkage table. The programs export the C API (lua-api.dynamic-list), as the
# shared library did, so a C module a script requires still finds it.
find_library(LUAJIT_STATIC_LIBRARY libluajit-5.1.a HINTS ${LUAJIT_LIBRARY_DIRS} REQUIRED)
add_library(fennec_luajit INTERFACE)
target_include_directories(fennec_luajit INTERFACE ${LUAJIT_INCLUDE_DIRS})
target_link_libraries(fennec_luajit INTERFACE ${LUAJIT_STATIC_LIBRARY} m ${CMAKE_DL_LIBS})
target_link_options(fennec_luajit INTERFACE
  LINKER:--dynamic-list=${CMAKE_CURRENT_LIST_DIR}/lua-api.dynamic-list)
find_program(TOLUA_PP_EXECUTABLE tolua++5.1 REQUIRED)
find_file(TOLUA_PP_LIBRARY libtolua++5.1.a PATHS /usr/lib /usr/lib/x86_64-linux-gnu NO_DEFAULT_PATH REQUIRED)
# The post-processing of the generated bindings is a Lua script run by Debian's luajit.
find_program(LUAJIT_EXECUTABLE luajit REQUIRED)

file(GLOB_RECURSE FENNEC_LUA_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripting/lua/*.cpp)

# One registration module per group, each its own translation unit, opened in this order by
# tolua_Fennec_open (a group's classes may derive from classes of the groups before it;
# fennec_gui holds the GUI controls);
# fennec_extra (network and device services) is opened by luaopen_fennec_extra_luabinding.
# extensions_ccb holds the scene-file classes.
set(FENNEC_LUA_BINDING_GROUPS fennec_foundation fennec_platform fennec_nodes fennec_gui fennec_extra fennec_physics fennec_armature extensions_ccb)
set(FENNEC_LUA_BINDINGS_DIR ${CMAKE_SOURCE_DIR}/scripting/lua/bindings)
set(FENNEC_LUA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated/lua)
file(MAKE_DIRECTORY ${FENNEC_LUA_GENERATED_DIR})
file(GLOB FENNEC_LUA_PKG_FILES CONFIGURE_DEPENDS ${FENNEC_LUA_BINDINGS_DIR}/*.pkg)
set(FENNEC_LUA_UNBOUND_LIST ${FENNEC_LUA_BINDINGS_DIR}/unbound-classes.txt)

set(FENNEC_LUA_GENERATED_SOURCES)
foreach(group ${FENNEC_LUA_BINDING_GROUPS})
  set(raw ${FENNEC_LUA_GENERATED_DIR}/${group}.raw.cpp)
  set(out ${FENNEC_LUA_GENERATED_DIR}/lua_${group}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${TOLUA_PP_EXECUTABLE} -n ${group} -o ${raw} ${group}.pkg
    COMMAND ${LUAJIT_EXECUTABLE} ${FENNEC_LUA_BINDINGS_DIR}/postprocess.lua ${raw} ${out} ${FENNEC_LUA_UNBOUND_LIST} ${group}.pkg
    WORKING_DIRECTORY ${FENNEC_LUA_BINDINGS_DIR}
    DEPENDS ${FENNEC_LUA_PKG_FILES} ${FENNEC_LUA_BINDINGS_DIR}/postprocess.lua ${FENNEC_LUA_UNBOUND_LIST}
    COMMENT "Generating Lua bindings ${group}"
    VERBATIM)
  list(APPEND FENNEC_LUA_GENERATED_SOURCES ${out})
endforeach()
# Generated code follows tolua++'s habits (unused error records, labels); its warnings are not ours.
set_source_files_properties(${FENNEC_LUA_GENERATED_SOURCES} PROPERTIES COMPILE_OPTIONS "-w")

target_sources(fennec PRIVATE ${FENNEC_LUA_SOURCES} ${FENNEC_LUA_GENERATED_SOURCES})
target_link_libraries(fennec PUBLIC ${TOLUA_PP_LIBRARY} fennec_luajit)

# The classes scripts cannot reach yet, one per line; the generator refuses to bind a listed one.
file(STRINGS ${FENNEC_LUA_UNBOUND_LIST} FENNEC_LUA_UNBOUND_CLASSES)
list(LENGTH FENNEC_LUA_UNBOUND_CLASSES FENNEC_LUA_UNBOUND_COUNT)
message(STATUS "Lua bindings: ${FENNEC_LUA_UNBOUND_COUNT} classes still unbound (scripting/lua/bindings/unbound-classes.txt)")

# Cost of a bound method call and of a native-to-Lua handler call; run by hand, not by ctest.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(fennec_lua_bench ${CMAKE_SOURCE_DIR}/bench/lua/LuaCallBench.cpp)
  target_include_directories(fennec_lua_bench PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(fennec_lua_bench PRIVATE fennec benchmark::benchmark)
endif()
