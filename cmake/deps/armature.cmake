# Skeletal armatures (extensions/CCArmature): the records, the bone, the data registry and the
# XML (TinyXML-2, linked by files.cmake) and JSON (JsonCpp) readers of armature data files.
if(NOT TARGET PkgConfig::JSONCPP)
  pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
endif()
file(GLOB_RECURSE FENNEC_ARMATURE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/extensions/CCArmature/*.cpp)
target_sources(fennec PRIVATE ${FENNEC_ARMATURE_SOURCES})
target_link_libraries(fennec PUBLIC PkgConfig::JSONCPP)

# The sample character's data in both formats with its sprite sheet, drawn by a Lua script
# (run by luajit): `cmake --build build --target fennec-armature-character` writes it to
# build/armature_character/.
find_program(FENNEC_ARMATURE_LUAJIT luajit)
if(FENNEC_ARMATURE_LUAJIT)
  add_custom_target(fennec-armature-character
    COMMAND ${FENNEC_ARMATURE_LUAJIT} ${CMAKE_SOURCE_DIR}/tools/armature_character/make_armature_character.lua
            ${CMAKE_BINARY_DIR}/armature_character
    COMMENT "Writing the armature character"
    VERBATIM)
endif()

# The armature benchmark (bench/armature): 200 armatures of 20 bones animated and drawn per
# headless frame; run by hand, not by ctest.
find_package(benchmark QUIET)
if(benchmark_FOUND AND FENNEC_BUILD_TESTS)
  add_executable(fennec_bench_armature
    ${CMAKE_SOURCE_DIR}/bench/armature/ArmatureBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/GLTestContext.cpp)
  target_include_directories(fennec_bench_armature PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(fennec_bench_armature PRIVATE fennec benchmark::benchmark ${CMAKE_DL_LIBS})
endif()
