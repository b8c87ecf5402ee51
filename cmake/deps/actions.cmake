# The action pass benchmark (Google Benchmark, libbenchmark-dev); run by hand, not by ctest.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(fennec_actions_bench ${CMAKE_SOURCE_DIR}/bench/actions/ActionManagerBench.cpp)
  target_include_directories(fennec_actions_bench PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(fennec_actions_bench PRIVATE fennec benchmark::benchmark)
endif()
