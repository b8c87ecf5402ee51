# WebSocket client connections: the engine speaks the protocol itself over a TCP connection,
# with TLS through libssl loaded with the first secure connection
# (platform_linux/network/WebSocketTransport.cpp); the client's sources under
# extensions/network are added by network.cmake. libwebsockets serves the tests' server.
if(NOT TARGET PkgConfig::LIBWEBSOCKETS)
  pkg_check_modules(LIBWEBSOCKETS REQUIRED IMPORTED_TARGET libwebsockets)
endif()

# 1 MiB received and sent over loopback against the tests' server, and a busy server's stream
# (bench/network); run by hand, not by ctest.
if(FENNEC_BUILD_TESTS)
  add_executable(fennec_bench_websocket
    ${CMAKE_SOURCE_DIR}/bench/network/WebSocketBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/network/RawWebSocketPeer.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/network/TestWebSocketServer.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/network/TestCertificates.cpp)
  target_include_directories(fennec_bench_websocket PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(fennec_bench_websocket PRIVATE fennec PkgConfig::LIBWEBSOCKETS PkgConfig::LIBSSL
                                                       PkgConfig::LIBCRYPTO)
endif()
