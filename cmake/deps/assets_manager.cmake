# The resource-package updater (extensions/AssetsManager): libcurl, minizip and OpenSSL come
# in with the network and file services.
file(GLOB_RECURSE FENNEC_ASSETS_MANAGER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/extensions/AssetsManager/*.cpp)
target_sources(fennec PRIVATE ${FENNEC_ASSETS_MANAGER_SOURCES})
