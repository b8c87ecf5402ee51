# The particle benchmark (bench/particle): 100 emitters of 500 particles stepped and drawn per
# headless frame, and 50 emitters of 200 drawn alone and through one batch node; run by hand,
# not by ctest.
find_package(benchmark QUIET)
if(benchmark_FOUND AND FENNEC_BUILD_TESTS)
  add_executable(fennec_bench_particle
    ${CMAKE_SOURCE_DIR}/bench/particle/ParticleBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/GLTestContext.cpp)
  target_include_directories(fennec_bench_particle PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(fennec_bench_particle PRIVATE fennec benchmark::benchmark ${CMAKE_DL_LIBS})
  add_executable(fennec_bench_particle_batch
    ${CMAKE_SOURCE_DIR}/bench/particle/ParticleBatchBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/GLTestContext.cpp)
  target_include_directories(fennec_bench_particle_batch PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(fennec_bench_particle_batch PRIVATE fennec benchmark::benchmark ${CMAKE_DL_LIBS})
endif()
