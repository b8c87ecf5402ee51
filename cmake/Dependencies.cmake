# Third-party libraries the engine links, all from Debian packages (tools/install-deps.sh).
# Each subsystem keeps its own list in cmake/deps/<subsystem>.cmake and links what it
# needs to the `fennec` target there (publicly, so tests and the player get it too).
file(GLOB FENNEC_DEPENDENCY_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/deps/*.cmake)
list(SORT FENNEC_DEPENDENCY_FILES)
foreach(dep_file ${FENNEC_DEPENDENCY_FILES})
  include(${dep_file})
endforeach()
