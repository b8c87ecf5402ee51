# The physics world over Chipmunk 7 (Debian's libchipmunk-dev, no pkg-config file): the
# world, bodies, shapes, collision events and debug node under external/chipmunk.
find_path(CHIPMUNK_INCLUDE_DIR chipmunk/chipmunk.h REQUIRED)
find_library(CHIPMUNK_LIBRARY chipmunk REQUIRED)
file(GLOB FENNEC_PHYSICS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/external/chipmunk/fennec_support/*.cpp)
target_sources(fennec PRIVATE ${FENNEC_PHYSICS_SOURCES})
target_link_libraries(fennec PUBLIC ${CHIPMUNK_LIBRARY})
