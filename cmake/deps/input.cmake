# Input: SDL2 mouse, finger, keyboard and text events for the windowed backend.
if(NOT TARGET PkgConfig::SDL2)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
endif()
target_link_libraries(fennec PUBLIC PkgConfig::SDL2)
