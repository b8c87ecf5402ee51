# WebSocket client connections through libwebsockets (TLS through the library's OpenSSL
# build); the client's sources under extensions/network are added by network.cmake.
if(NOT TARGET PkgConfig::LIBWEBSOCKETS)
  pkg_check_modules(LIBWEBSOCKETS REQUIRED IMPORTED_TARGET libwebsockets)
endif()
# The library is loaded with the first connection (platform_linux/network/WebSocketTransport.cpp).
target_include_directories(fennec PUBLIC $<TARGET_PROPERTY:PkgConfig::LIBWEBSOCKETS,INTERFACE_INCLUDE_DIRECTORIES>)
