# The application shell (sources/, ios/), the silent audio facade until the sound engine
# lands (FennecAudio/), and the player executable that runs a game folder (player/).
# Options are parsed with CLI11 (header only, libcli11-dev).
find_package(CLI11 CONFIG REQUIRED)

file(GLOB FENNEC_SHELL_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/sources/*.cpp
  ${CMAKE_SOURCE_DIR}/ios/*.cpp
  ${CMAKE_SOURCE_DIR}/FennecAudio/ios/*.cpp)
target_sources(fennec PRIVATE ${FENNEC_SHELL_SOURCES})
target_include_directories(fennec PUBLIC ${CMAKE_SOURCE_DIR}/sources)
target_link_libraries(fennec PUBLIC CLI11::CLI11)

add_executable(fennec-player ${CMAKE_SOURCE_DIR}/player/main.cpp)
target_link_libraries(fennec-player PRIVATE fennec)
set_target_properties(fennec-player PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/player)

# The sample game runs from where it stands, samples/game. Its resources are kept in
# samples/game/res/ as made by tools/sample_resources; after changing that program, make them
# again with `cmake --build build --target fennec-sample-resources` (a test checks they match).
set(FENNEC_SAMPLE_GAME ${CMAKE_SOURCE_DIR}/samples/game)
if(NOT TARGET PkgConfig::PNG)
  pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
endif()
add_executable(fennec_make_sample_resources ${CMAKE_SOURCE_DIR}/tools/sample_resources/make_sample_resources.cpp)
target_link_libraries(fennec_make_sample_resources PRIVATE PkgConfig::PNG ZLIB::ZLIB)
# The title's scene file is written with the scene-file writer the reader's tests use; only the
# reader's header-only numbers come from the engine, so nothing of it is linked.
target_include_directories(fennec_make_sample_resources PRIVATE
  ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/fennec)
# The game's armature character, res/hero/, is the one tools/armature_character writes.
find_program(FENNEC_SAMPLE_LUAJIT luajit)
set(FENNEC_SAMPLE_HERO_COMMAND)
if(FENNEC_SAMPLE_LUAJIT)
  set(FENNEC_SAMPLE_HERO_COMMAND COMMAND ${FENNEC_SAMPLE_LUAJIT}
      ${CMAKE_SOURCE_DIR}/tools/armature_character/make_armature_character.lua ${FENNEC_SAMPLE_GAME}/res/hero)
endif()
add_custom_target(fennec-sample-resources
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:fennec_make_sample_resources>
          ${FENNEC_SAMPLE_GAME}/res
  ${FENNEC_SAMPLE_HERO_COMMAND}
  DEPENDS fennec_make_sample_resources
  COMMENT "Drawing the sample game's images into samples/game/res"
  VERBATIM)

# The end-to-end tests run the real player: build it with them and tell them where it is.
# The test target is made after this file, hence the deferred call.
if(FENNEC_BUILD_TESTS)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _fennec_player_for_tests)
  function(_fennec_player_for_tests)
    add_dependencies(fennec_tests fennec-player fennec_make_sample_resources)
    target_compile_definitions(fennec_tests PRIVATE
      FENNEC_PLAYER_PATH="$<TARGET_FILE:fennec-player>"
      FENNEC_SAMPLE_GAME="${FENNEC_SAMPLE_GAME}/"
      FENNEC_MAKE_SAMPLE_RESOURCES="$<TARGET_FILE:fennec_make_sample_resources>")
  endfunction()
endif()
