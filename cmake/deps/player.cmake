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

# The end-to-end tests run the real player: build it with them and tell them where it is.
# The test target is made after this file, hence the deferred call.
if(FENNEC_BUILD_TESTS)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _fennec_player_for_tests)
  function(_fennec_player_for_tests)
    add_dependencies(fennec_tests fennec-player)
    target_compile_definitions(fennec_tests PRIVATE
      FENNEC_PLAYER_PATH="$<TARGET_FILE:fennec-player>"
      FENNEC_SAMPLE_DIR="${CMAKE_SOURCE_DIR}/samples/game")
  endfunction()
endif()
