# The grid effect benchmark (bench/effects): one vertex-effect and one tile-effect update per
# iteration, with the heap allocations the updates made.
find_package(benchmark QUIET)
if(benchmark_FOUND AND FENNEC_BUILD_TESTS)
  add_executable(fennec_bench_effects
    ${CMAKE_SOURCE_DIR}/bench/effects/GridEffectsBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/GLTestContext.cpp)
  target_include_directories(fennec_bench_effects PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(fennec_bench_effects PRIVATE fennec benchmark::benchmark ${CMAKE_DL_LIBS})
endif()
