# Text rasterising of the Linux platform layer (platform_linux/text): fonts found through
# fontconfig, shaped with HarfBuzz and drawn with FreeType.
if(NOT TARGET PkgConfig::FREETYPE)
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
endif()
if(NOT TARGET PkgConfig::HARFBUZZ)
  pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
endif()
if(NOT TARGET PkgConfig::FONTCONFIG)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
endif()
target_link_libraries(fennec PUBLIC PkgConfig::FREETYPE PkgConfig::HARFBUZZ PkgConfig::FONTCONFIG)

# The statistics digits image is the project's own: drawn at build time with the engine's
# rasteriser and embedded as a PNG (fennec/ccFPSImages.h).
add_executable(fennec_make_fps_image
  ${CMAKE_SOURCE_DIR}/tools/fps_image/make_fps_image.cpp
  ${CMAKE_SOURCE_DIR}/platform_linux/text/TextRasterizer.cpp
  ${CMAKE_SOURCE_DIR}/platform_linux/text/FontLibrary.cpp
  ${CMAKE_SOURCE_DIR}/platform_linux/text/EmojiPresentation.cpp
  ${CMAKE_SOURCE_DIR}/platform_linux/text/PlainTextShaper.cpp
  ${CMAKE_SOURCE_DIR}/platform_linux/text/TextItemizer.cpp
  ${CMAKE_SOURCE_DIR}/platform_linux/text/TextProblemLog.cpp
  ${CMAKE_SOURCE_DIR}/platform_linux/files/RegularFile.cpp
  ${CMAKE_SOURCE_DIR}/fennec/platform/CCCommon.cpp)
target_include_directories(fennec_make_fps_image PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/fennec)
if(NOT TARGET PkgConfig::PNG)
  pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
endif()
target_link_libraries(fennec_make_fps_image PRIVATE
  PkgConfig::FREETYPE PkgConfig::HARFBUZZ PkgConfig::FONTCONFIG PkgConfig::PNG)
set(FENNEC_FPS_IMAGE_SOURCE ${CMAKE_BINARY_DIR}/generated/ccFPSImagesData.cpp)
add_custom_command(
  OUTPUT ${FENNEC_FPS_IMAGE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  # Leak checks belong to the tests; a sanitizer build must not fail on its own build step.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:fennec_make_fps_image>
          ${FENNEC_FPS_IMAGE_SOURCE}
  DEPENDS fennec_make_fps_image
  COMMENT "Drawing the statistics digits image"
  VERBATIM)
target_sources(fennec PRIVATE ${FENNEC_FPS_IMAGE_SOURCE})

# The sprite benchmark (bench/sprite): 10,000 sprites of one texture per headless frame,
# against the same quads drawn with raw GL from one buffer.
find_package(benchmark QUIET)
if(benchmark_FOUND AND FENNEC_BUILD_TESTS)
  add_executable(fennec_bench_sprite
    ${CMAKE_SOURCE_DIR}/bench/sprite/SpriteBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/GLTestContext.cpp)
  target_include_directories(fennec_bench_sprite PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(fennec_bench_sprite PRIVATE fennec benchmark::benchmark ${CMAKE_DL_LIBS})
endif()

# The label benchmark (bench/label): 1,000 system-font labels given new text every headless
# frame, against the same labels drawn unchanged; run by hand, not by ctest.
if(benchmark_FOUND AND FENNEC_BUILD_TESTS)
  add_executable(fennec_bench_label
    ${CMAKE_SOURCE_DIR}/bench/label/LabelBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/GLTestContext.cpp)
  target_include_directories(fennec_bench_label PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(fennec_bench_label PRIVATE fennec benchmark::benchmark ${CMAKE_DL_LIBS})
endif()

# The text layout benchmark (bench/label): long and hostile texts laid out and drawn, the time
# per thousand characters; run by hand, not by ctest.
if(benchmark_FOUND AND FENNEC_BUILD_TESTS)
  add_executable(fennec_bench_text_layout ${CMAKE_SOURCE_DIR}/bench/label/TextLayoutBench.cpp)
  target_include_directories(fennec_bench_text_layout PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(fennec_bench_text_layout PRIVATE fennec benchmark::benchmark ${CMAKE_DL_LIBS})
endif()
