# Property-list reading beside python3's plistlib (bench/plist, run by bench/plist/run.sh);
# run by hand, not by ctest.
if(FENNEC_BUILD_TESTS)
  add_executable(fennec_bench_plist ${CMAKE_SOURCE_DIR}/bench/plist/PlistBench.cpp)
  target_link_libraries(fennec_bench_plist PRIVATE fennec)
endif()
