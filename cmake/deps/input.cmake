# Input: SDL2 mouse, finger, keyboard and text events for the windowed backend.
if(NOT TARGET PkgConfig::SDL2)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
endif()
# Headers only: the window surface loads SDL itself (cmake/deps/gl.cmake).
target_include_directories(fennec PUBLIC $<TARGET_PROPERTY:PkgConfig::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
