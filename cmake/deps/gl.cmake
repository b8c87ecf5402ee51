# GL surface: OpenGL ES 2.0 through EGL (headless, surfaceless Mesa) and SDL2 (a window).
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
if(NOT TARGET PkgConfig::SDL2)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
endif()
target_link_libraries(fennec PUBLIC PkgConfig::EGL PkgConfig::GLESV2)
# SDL is loaded when a window is first made (platform_linux/gl/SDLLibrary.cpp): the engine
# takes its headers only, so a headless run never maps it or the libraries it pulls in.
target_include_directories(fennec PUBLIC $<TARGET_PROPERTY:PkgConfig::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(fennec PUBLIC $<TARGET_PROPERTY:PkgConfig::SDL2,INTERFACE_COMPILE_OPTIONS>)

# The GL state-cache benchmark (bench/gl): N quads per frame, GL state calls per frame.
# It counts GL calls through the tests' counting layer, headless.
find_package(benchmark QUIET)
if(benchmark_FOUND AND FENNEC_BUILD_TESTS)
  add_executable(fennec_bench_gl
    ${CMAKE_SOURCE_DIR}/bench/gl/GLStateCacheBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/GLCallCounter.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/GLTestContext.cpp)
  target_include_directories(fennec_bench_gl PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(fennec_bench_gl PRIVATE fennec benchmark::benchmark ${CMAKE_DL_LIBS})
endif()

# The start-up benchmark's floor: a bare EGL context and one cleared frame (bench/startup/run.sh).
add_executable(fennec_bench_bare_egl_frame ${CMAKE_SOURCE_DIR}/bench/startup/BareEglFrame.cpp)
target_link_libraries(fennec_bench_bare_egl_frame PRIVATE PkgConfig::EGL PkgConfig::GLESV2)

# The fill floor (bench/fill): still sprites or the particles game's emitter drawn with no engine,
# on an ES 2.0 or a desktop GL context, through SDL or surfaceless EGL, with the framebuffer and
# state choices as options. It reads the particles' image with libpng.
if(NOT TARGET PkgConfig::PNG)
  pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
endif()
add_executable(fennec_bench_fill_floor ${CMAKE_SOURCE_DIR}/bench/fill/FillFloor.cpp)
target_link_libraries(fennec_bench_fill_floor PRIVATE PkgConfig::EGL PkgConfig::SDL2 PkgConfig::PNG)
