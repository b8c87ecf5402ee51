# Scene files made in the visual editor (extensions/CCBReader): records, decoding and reading.
file(GLOB_RECURSE FENNEC_CCB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/extensions/CCBReader/*.cpp)
target_sources(fennec PRIVATE ${FENNEC_CCB_SOURCES})

# Reading a generated scene file of 2,000 nodes (bench/ccb); run by hand, not by ctest.
find_package(benchmark QUIET)
if(benchmark_FOUND AND FENNEC_BUILD_TESTS)
  add_executable(fennec_bench_ccb
    ${CMAKE_SOURCE_DIR}/bench/ccb/CCBReaderBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/GLTestContext.cpp)
  target_include_directories(fennec_bench_ccb PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(fennec_bench_ccb PRIVATE fennec benchmark::benchmark ${CMAKE_DL_LIBS})
endif()
