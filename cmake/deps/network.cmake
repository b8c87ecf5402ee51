# Network and device services: HTTP requests through libcurl on worker threads, AES and MD5
# through OpenSSL, reachability and the native device services (external/extra/).
if(NOT TARGET PkgConfig::CURL)
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
endif()
if(NOT TARGET PkgConfig::LIBCRYPTO)
  pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
endif()
if(NOT TARGET PkgConfig::LIBSSL)
  pkg_check_modules(LIBSSL REQUIRED IMPORTED_TARGET libssl)
endif()

file(GLOB_RECURSE FENNEC_EXTRA_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/external/extra/*.cpp
  ${CMAKE_SOURCE_DIR}/extensions/network/*.cpp)
target_sources(fennec PRIVATE ${FENNEC_EXTRA_SOURCES})
# libcurl is loaded with the first request (platform_linux/network/HttpTransfer.cpp): the
# engine takes its headers only.
target_include_directories(fennec PUBLIC $<TARGET_PROPERTY:PkgConfig::CURL,INTERFACE_INCLUDE_DIRECTORIES>)
# libcrypto and libssl are loaded when first needed (platform_linux/crypto/CryptoLibrary.cpp).
target_include_directories(fennec PUBLIC $<TARGET_PROPERTY:PkgConfig::LIBSSL,INTERFACE_INCLUDE_DIRECTORIES>
                                         $<TARGET_PROPERTY:PkgConfig::LIBCRYPTO,INTERFACE_INCLUDE_DIRECTORIES>)
