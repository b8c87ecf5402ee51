# WebSocket client connections through libwebsockets (TLS through the library's OpenSSL
# build); the client's sources under extensions/network are added by network.cmake.
if(NOT TARGET PkgConfig::LIBWEBSOCKETS)
  pkg_check_modules(LIBWEBSOCKETS REQUIRED IMPORTED_TARGET libwebsockets)
endif()
target_link_libraries(fennec PUBLIC PkgConfig::LIBWEBSOCKETS)
