# Scene files made in the visual editor (extensions/CCBReader): records, decoding and reading.
file(GLOB_RECURSE FENNEC_CCB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/extensions/CCBReader/*.cpp)
target_sources(fennec PRIVATE ${FENNEC_CCB_SOURCES})
