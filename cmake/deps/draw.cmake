# The vector drawing benchmark (bench/draw): shape nodes, a draw node and a stencil clipping
# node per headless frame, with their draw calls and heap allocations per frame.
find_package(benchmark QUIET)
if(benchmark_FOUND AND FENNEC_BUILD_TESTS)
  add_executable(fennec_bench_draw
    ${CMAKE_SOURCE_DIR}/bench/draw/DrawNodesBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/GLTestContext.cpp)
  target_include_directories(fennec_bench_draw PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(fennec_bench_draw PRIVATE fennec benchmark::benchmark ${CMAKE_DL_LIBS})
endif()
