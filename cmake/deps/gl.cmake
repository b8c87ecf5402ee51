# GL surface: OpenGL ES 2.0 through EGL (headless, surfaceless Mesa) and SDL2 (a window).
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
if(NOT TARGET PkgConfig::SDL2)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
endif()
target_link_libraries(fennec PUBLIC PkgConfig::EGL PkgConfig::GLESV2 PkgConfig::SDL2)
